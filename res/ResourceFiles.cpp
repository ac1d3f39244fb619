#include "res/ResourceFiles.h"

#include "res/resource.h"

#include <QtCore/QDir>

void InitResourceData()
{
    // The data is registered by a static initialiser of the resource object library; this
    // reference keeps the linker from dropping this library when nothing else names it.
    static const bool present = QDir(":/res").exists();
    (void)present;
}

const char* FindBitmapResource(unsigned nID)
{
    switch (nID) {
    case IDB_PANE_ICONS:
        return ":/res/images/pane_icons.xpm";
    case IDB_LOADING_ANIMATION:
        return ":/res/images/loading_animation.xpm";
    case IDB_GALLERY_BUSY_ANIMATION:
        return ":/res/images/gallery_busy_animation.xpm";
    case IDB_PLAN_CAMERA:
        return ":/res/images/plan_camera306.xpm";
    case IDB_TXM_PIN:
        return ":/res/images/txm_pin.xpm";
    case IDR_MAINFRAME:
        return ":/res/images/app_icon.png";
    case IDI_TIP:
        return ":/res/images/tip_icon.png";
    case IDB_SPLASH:
        return ":/res/images/splash.png";
    default:
        return nullptr;
    }
}

const char* FindCursorResource(unsigned nID, int* pHotX, int* pHotY)
{
    struct CursorFile {
        unsigned nID;
        const char* path;
        int hotX;
        int hotY;
    };
    static constexpr CursorFile kCursors[] = {
        {IDC_DRAG_MOVE, ":/res/images/drag_move.png", 1, 1},
        {IDC_DRAG_COPY, ":/res/images/drag_copy.png", 1, 1},
        {IDC_NODROP, ":/res/images/nodrop.png", 15, 15},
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
        {IDC_PLAN_CAMERA, ":/res/images/plan_cursor160.xpm", 0, 0},
    };
    for (const CursorFile& cursor : kCursors) {
        if (cursor.nID == nID) {
            *pHotX = cursor.hotX;
            *pHotY = cursor.hotY;
            return cursor.path;
        }
    }
    return nullptr;
}
