/*
 * Turns resource ids and names into paths inside the program's Qt resource tree; opening and
 * decoding the picture is left to the caller. Bitmap and cursor ids are answered from tables fixed
 * at compile time, without checking that the file is there. Textual bitmap names are the
 * exception: they are probed in the resource tree, so a path comes back only for a file that
 * exists. An unknown id gives null and an unknown name an empty string, which callers have to test
 * for. The lookups keep no state between calls.
 */
#include "res/ResourceFiles.h"

#include "res/resource.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

// The function-local static does its work on the first call only, so repeated calls cost nothing.
// The result is discarded: missing data is not reported here, it shows up later when a file fails
// to open.
void InitResourceData()
{
    // The data is registered by a static initialiser of the resource object library; this
    // reference keeps the linker from dropping this library when nothing else names it.
    static const bool present = QDir(":/res").exists();
    (void)present;
}

// The returned pointer is a string literal: it stays valid for the whole run and must not be
// freed.
const char* FindBitmapResource(unsigned nID)
{
    switch (nID) {
    case IDB_PANE_ICONS:
        return ":/res/images/pane_icons.xpm";
    case IDB_LOADING_ANIMATION:
        return ":/res/images/loading_animation.xpm";
    case IDB_GALLERY_BUSY_ANIMATION:
        return ":/res/images/gallery_busy_animation.xpm";
    case IDB_GALLERY_PLACEHOLDER:
        return ":/res/images/gallery_placeholder.xpm";
    case IDB_PLAN_CAMERA:
        return ":/res/images/plan_camera306.xpm";
    case IDB_PLAN_WHEEL:
        return ":/res/images/plan_wheel159.xpm";
    case IDB_PLAN_GUIDE_HATCH:
        return ":/res/images/plan_guide166.xpm";
    case IDB_TXM_PIN:
        return ":/res/images/txm_pin.xpm";
    case IDB_SCENE_TREE:
        return ":/res/images/scene_tree.xpm";
    case IDR_MAINFRAME:
        return ":/res/images/app_icon.png";
    case IDI_TIP:
        return ":/res/images/tip_icon.png";
    case IDB_SPLASH:
        return ":/res/images/splash.png";
    case IDR_PAINT_BAR:
        return ":/res/images/paint_bar104.xpm";
    case IDB_PAINT_WIDTHS:
        return ":/res/images/paint_widths177.xpm";
    case IDB_PAINT_LINES:
        return ":/res/images/paint_lines178.xpm";
    case IDB_PAINT_ZOOMS:
        return ":/res/images/paint_zooms217.xpm";
    case IDB_PAINT_SELECT:
        return ":/res/images/paint_select294.xpm";
    default:
        break;
    }
    // Indexed by the id's distance from IDB_TOOLBAR_IMAGES_FIRST, so the order matters and the
    // seven entries must match the range FIRST to FIRST + 6. Widening the range needs a path added
    // here too, or the index below would run past the array.
    static constexpr const char* kToolBarBitmaps[] = {
        ":/res/images/toolbars/10000.png", ":/res/images/toolbars/10001.png", ":/res/images/toolbars/10002.png",
        ":/res/images/toolbars/10003.png", ":/res/images/toolbars/10004.png", ":/res/images/toolbars/10005.png",
        ":/res/images/toolbars/10006.png",
    };
    // Both bounds are tested before the subtraction because the ids are unsigned: an id below
    // FIRST would wrap to a huge index. FIRST + 2 gives index 2, the path ending in 10002.png.
    if (nID >= IDB_TOOLBAR_IMAGES_FIRST && nID <= IDB_TOOLBAR_IMAGES_LAST)
        return kToolBarBitmaps[nID - IDB_TOOLBAR_IMAGES_FIRST];
    return nullptr;
}

QString FindNamedBitmapResource(const QString& name)
{
    // The character loop below accepts an empty name, which would then be probed as
    // ":/res/bitmaps/.png".
    if (name.isEmpty())
        return QString();
    // Only ASCII letters and digits and the underscore pass. Without '/' and '.', a name can
    // neither point to another folder nor bring its own extension: "a.png" is refused, not looked
    // up as "a.png.png".
    for (const QChar c : name) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!plain)
            return QString();
    }
    // The order decides when a name has both files: the .png wins.
    for (const char* suffix : {".png", ".xpm"}) {
        const QString path = QStringLiteral(":/res/bitmaps/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

// The hot spot is written only on a match, through both pointers without a null test, so callers
// pass two valid addresses. For an unknown id the two values stay as they were.
const char* FindCursorResource(unsigned nID, int* pHotX, int* pHotY)
{
    struct CursorFile {
        unsigned nID;
        const char* path;
        int hotX;
        int hotY;
    };
    // Hot spots are pixel offsets from the picture's top left corner, so 16, 16 is the centre of a
    // 32 x 32 picture and 0, 0 its corner. They belong to the drawing: replacing a picture means
    // checking its pair as well.
    static constexpr CursorFile kCursors[] = {
        {IDC_DRAG_MOVE, ":/res/images/drag_move.png", 1, 1},
        {IDC_DRAG_COPY, ":/res/images/drag_copy.png", 1, 1},
        {IDC_NODROP, ":/res/images/nodrop.png", 15, 15},
        // The 3D view's picture and tool cursors, 32 x 32.
        {IDC_WORLD_MOVE_PICTURE, ":/res/images/cursor150.xpm", 16, 16},
        {IDC_WORLD_RESIZE_PICTURE, ":/res/images/cursor151.xpm", 16, 16},
        {IDC_WORLD_SPREAD, ":/res/images/cursor181.xpm", 16, 28},
        {IDC_WORLD_SPREAD_NONE, ":/res/images/cursor182.xpm", 16, 28},
        {IDC_WORLD_FILL, ":/res/images/cursor183.xpm", 24, 26},
        {IDC_WORLD_FILL_NONE, ":/res/images/cursor184.xpm", 24, 26},
        // The texture mapper's drag cursors, 32 x 32 with the hot spot at the centre.
        {IDC_TXM_DRAG_FIRST, ":/res/images/txm_cursor188.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 1, ":/res/images/txm_cursor189.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 2, ":/res/images/txm_cursor190.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 3, ":/res/images/txm_cursor191.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 4, ":/res/images/txm_cursor192.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 5, ":/res/images/txm_cursor193.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 6, ":/res/images/txm_cursor194.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 7, ":/res/images/txm_cursor195.xpm", 16, 16},
        {IDC_TXM_DRAG_FIRST + 8, ":/res/images/txm_cursor196.xpm", 16, 16},
        {IDC_TXM_DRAG_PIN, ":/res/images/txm_cursor197.xpm", 16, 16},
        // The plan's cursors: the arrow with a small picture, the hot spot at the arrow's tip.
        {IDC_PLAN_MOVE_PLAN, ":/res/images/plan_cursor155.xpm", 0, 0},
        {IDC_PLAN_ZOOM, ":/res/images/plan_cursor156.xpm", 0, 0},
        {IDC_PLAN_BUILD, ":/res/images/plan_cursor157.xpm", 0, 0},
        {IDC_PLAN_BUILD_RECORDING, ":/res/images/plan_cursor158.xpm", 0, 0},
        {IDC_PLAN_POLYGON, ":/res/images/plan_cursor173.xpm", 0, 0},
        {IDC_PLAN_MOVE_OBJECT, ":/res/images/plan_cursor200.xpm", 0, 0},
        {IDC_PLAN_ZOOM_IN, ":/res/images/plan_cursor242.xpm", 0, 0},
        {IDC_PLAN_ZOOM_OUT, ":/res/images/plan_cursor243.xpm", 0, 0},
        {IDC_PLAN_SPLINE, ":/res/images/plan_cursor314.xpm", 0, 0},
        // The painter's tool cursors, 32 x 32.
        {IDC_PAINT_PAINT, ":/res/images/paint_cursor218.xpm", 1, 30},
        {IDC_PAINT_LINE, ":/res/images/paint_cursor292.xpm", 15, 15},
        {IDC_PAINT_FILL, ":/res/images/paint_cursor293.xpm", 2, 28},
        {IDC_PAINT_PICK, ":/res/images/paint_cursor172.xpm", 9, 21},
        {IDC_PAINT_ZOOM, ":/res/images/paint_cursor216.xpm", 12, 12},
        // The manipulator's handles.
        {IDC_PLAN_RESIZE_JACK, ":/res/images/plan_cursor104.xpm", 1, 1},
        {IDC_PLAN_MOVE_POINT, ":/res/images/plan_cursor105.xpm", 1, 1},
        {IDC_PLAN_ROTATE_ROD, ":/res/images/plan_cursor152.xpm", 1, 1},
        {IDC_PLAN_CAMERA, ":/res/images/plan_cursor160.xpm", 0, 0},
        {IDC_PLAN_GUIDE, ":/res/images/plan_cursor159.xpm", 15, 15},
    };
    // A plain linear search, so the entries need no particular order; if an id were listed twice,
    // the first entry would win.
    for (const CursorFile& cursor : kCursors) {
        if (cursor.nID == nID) {
            *pHotX = cursor.hotX;
            *pHotY = cursor.hotY;
            return cursor.path;
        }
    }
    return nullptr;
}
