#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <vector>

class QWidget;

// The toolbar image resources of the customisable toolbars, 0-terminated (set by the frame).
extern const UINT* g_ToolBarResourceIds;

// One toolbar image resource, loaded: its command ids (0 a separator) and its images, one per
// non-zero id side by side, in the desktop's button colours. Empty when the resource is missing.
struct ToolBarImageRecord {
    std::vector<UINT> m_arrCommands;
    QImage m_bitmap;

    // The image slot of the command in this record, -1 when it does not list it.
    int FindImage(UINT nCommand) const;
};

// The loaded records, one per id of g_ToolBarResourceIds in the same order; null when not
// loaded. The vector stays the same object while loaded: a reload rebuilds its records in place.
extern std::vector<ToolBarImageRecord>* g_ToolBarImages;
// The image size, taken from the first resource loaded while still empty (16 x 15), and the
// button size, the image size plus 7 each way (23 x 22).
extern QSize g_sizeToolBarImage;
extern QSize g_sizeToolBarButton;

// Loading is counted: the first load builds the records, the last free releases them, so that
// every holder (a layout being applied, the Customize dialog, the frame's colour change) keeps
// valid records. A load while loaded rebuilds the records in place when the desktop's button
// colours changed since they were built.
void LoadToolBarImages();
void FreeToolBarImages();
// Rebuilds the loaded records in place in the current button colours; nothing when not loaded.
void RebuildToolBarImages();

// The image of the command from the first record that lists it, g_sizeToolBarImage large;
// false (and the image left alone) when no loaded record lists it.
bool FindToolBarImage(UINT nCommand, QImage* pImage);

// One toolbar image resource as data: its id, image size, command ids and bitmap.
struct ToolBarResource {
    UINT nID = 0;
    int cx = 0;
    int cy = 0;
    std::vector<UINT> commands;
    QImage bitmap;
};

// The resources as the program has them (res/toolbars.txt with its bitmaps), parsed once.
// Lines that do not parse are left out.
const std::vector<ToolBarResource>& GetBuiltInToolBarResources();
// Parses the table text (see res/toolbars.txt for its form); the bitmaps are left null.
std::vector<ToolBarResource> ParseToolBarTable(const QString& text);
// Tests put their own resources in place of the program's (null: the program's again).
void SetToolBarResourcesForTest(const std::vector<ToolBarResource>* pResources);

// ---- Embedded controls ----------------------------------------------------------------------

// Makes the control of a command as a child of the toolbar; null when it cannot be made.
using ToolBarControlFactory = std::function<QWidget*(QWidget* pParent, UINT nID)>;

struct ToolBarControlEntry {
    ToolBarControlFactory factory;
    UINT nID = 0;
};

inline constexpr int kMaxToolBarControls = 3;

// Registers the control shown for a command; FALSE (and no effect) when 3 are registered.
BOOL RegisterToolBarControl(ToolBarControlFactory factory, UINT nID);
// The factory of the first entry for the command, null when none.
const ToolBarControlFactory* FindToolBarControl(UINT nID);
// Makes the registered control of the command: hidden, with the command id as its control id,
// handed to the customise hook while the Customize dialog is open. Null for an unregistered
// command or when it cannot be made.
QWidget* CreateToolBarControl(UINT nID, QWidget* pParent);
// Forgets every registration (tests).
void ClearToolBarControls();
