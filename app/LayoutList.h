#pragma once

// The layout manager: the list of named layouts, capturing the main frame's arrangement into a
// layout and applying one to it, switching, adding, removing and resetting layouts, the profile
// section "Layouts" and the Layout menu.

#include "app/LayoutRecord.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

class CCustomToolBar;
class CMainFrame;
class QMenu;

// One named layout with its profile and resource side.
class CLayoutState : public CLayoutData {
public:
    CLayoutState() = default;
    CLayoutState(const QString& name, uint32_t nResourceID);

    QString GetName() const { return QString::fromStdString(m_strName); }
    void SetName(const QString& name) { m_strName = name.toStdString(); }

    // Makes sure the layout is loaded: from its built-in record when it has a resource id,
    // else from the profile value "Layout%d" of section "Layouts" (whose resource id field
    // becomes the layout's). FALSE when it was loaded already or the built-in record is
    // missing. A missing or refused profile value leaves the layout empty. The window
    // rectangle is brought to the current screen.
    BOOL Load(int nIndex);
    // Writes "LayoutName%d" and "Layout%d" for a loaded layout; FALSE for one not loaded.
    BOOL SaveToProfile(int nIndex) const;
};

// Writes the layout's record, every bar locked, to the file. FALSE (with the system's reason)
// when the file cannot be written.
BOOL ExportLayoutFile(const CLayoutData& layout, const QString& path, QString* pReason);
// The first record of the bar in the built-in record the layout has or derives from; none for
// a layout without resource id or a bar the record does not have.
std::optional<CLayoutBarInfo> FindBuiltInBarInfo(const CLayoutData& layout, UINT nBarID);

class CLayoutList {
public:
    // The most built-in layouts, and the most layouts of all.
    static constexpr size_t kMaxBuiltIn = 8;
    static constexpr int kMaxLayouts = 256;

    CLayoutList();
    ~CLayoutList();

    // Built-in layouts are registered before the settings load; beyond 8 they are ignored.
    void RegisterBuiltInLayout(UINT nID);
    const std::vector<UINT>& GetBuiltInLayouts() const { return m_builtIn; }
    int GetBuiltInCount() const { return static_cast<int>(m_builtIn.size()); }

    // The settings step: reads the section and builds the list / writes it and empties the
    // list.
    void LoadLayoutList();
    void SaveLayoutList();

    int GetCount() const { return static_cast<int>(m_layouts.size()); }
    int GetActiveIndex() const { return m_nActive; }
    // Layout n, loaded; null outside the list.
    CLayoutState* GetLayout(int n);
    // Layout n as it is; null outside the list.
    CLayoutState* GetLayoutAt(int n) const;
    // The active layout's name; empty and FALSE when there is none.
    BOOL GetActiveLayoutName(QString& name) const;

    void SelectLayout(CMainFrame* pFrame, int n);
    void AddLayout(CMainFrame* pFrame, const QString& name);
    void DeleteLayout(CMainFrame* pFrame, int n);
    void ResetLayout(CMainFrame* pFrame, int n);
    void RemoveAllLayouts();

    static void CaptureLayout(CMainFrame* pFrame, CLayoutData& layout);
    static void DetachLayoutBars(CMainFrame* pFrame);
    static void ApplyLayout(CMainFrame* pFrame, CLayoutData& layout);
    // The frame's dock state in the layout / the layout's dock state on the frame.
    static void GetDockState(CMainFrame* pFrame, CLayoutData& layout);
    static void SetDockState(CMainFrame* pFrame, const CLayoutData& layout);
    // Each row of the sites takes its thickness (the largest remembered docked size of its
    // view bars) and its bars their lengths along (their last docked rectangles).
    static void SizeRows(CMainFrame* pFrame);

    // The frame's last step of creation: applies the active layout and builds the Layout menu.
    // FALSE when there is no active layout (nothing was done).
    BOOL ApplyActiveLayout(CMainFrame* pFrame);
    // The frame's close: the arrangement goes into the active layout.
    void StoreActiveLayout(CMainFrame* pFrame);

    // The layout items above the separator of the menu holding "&List...".
    void RebuildLayoutMenu(CMainFrame* pFrame);
    static QMenu* FindMenuWithCommand(QMenu* pMenu, UINT nID);
    // The command of the layout item at a position, and the position of a layout command (-1
    // for another command).
    static UINT LayoutCommandId(int nPosition);
    static int LayoutPosition(UINT nID);

    // Gives the toolbar the buttons its record has in the active layout's built-in record.
    BOOL ResetToolBarFromLayout(CMainFrame* pFrame, CCustomToolBar* pBar);
    // Clears the locked flag of every locked custom toolbar and re-inserts it in the frame's
    // bar list.
    static void UnlockBuiltInToolBars(CMainFrame* pFrame);
    // The smallest "User%d" no layout is named.
    QString ProposeLayoutName() const;

private:
    std::vector<std::unique_ptr<CLayoutState>> m_layouts;
    std::vector<UINT> m_builtIn;
    int m_nActive = -1;
};

// The name of the hidden layout that unlocks the built-in toolbars.
inline constexpr const char* kUnlockLayoutName = "\xD0\xA2\xD1\x83\xD0\xBB\xD0\xB4\xD0\xB5\xD0\xBC\xD0\xB8";
