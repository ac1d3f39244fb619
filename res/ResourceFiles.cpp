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
    case IDB_TXM_PIN:
        return ":/res/images/txm_pin.xpm";
    default:
        return nullptr;
    }
}

const char* FindCursorResource(unsigned nID)
{
    static const char* const kTextureMapperCursors[] = {
        ":/res/images/txm_cursor188.xpm", ":/res/images/txm_cursor189.xpm", ":/res/images/txm_cursor190.xpm",
        ":/res/images/txm_cursor191.xpm", ":/res/images/txm_cursor192.xpm", ":/res/images/txm_cursor193.xpm",
        ":/res/images/txm_cursor194.xpm", ":/res/images/txm_cursor195.xpm", ":/res/images/txm_cursor196.xpm",
        ":/res/images/txm_cursor197.xpm",
    };
    if (nID >= IDC_TXM_DRAG_FIRST && nID <= IDC_TXM_DRAG_PIN)
        return kTextureMapperCursors[nID - IDC_TXM_DRAG_FIRST];
    return nullptr;
}
