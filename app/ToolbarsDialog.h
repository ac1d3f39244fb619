#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>
#include <QtWidgets/QListWidget>

class CControlBar;
class CMainFrame;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct CViewTableEntry;

// The Toolbars dialog's list: one checked item per bar (checked while the bar is shown). An
// item whose bar is not allowed in the current view is grey: a press selects it and leaves its
// check alone.
class CToolbarCheckList : public QListWidget {
public:
    explicit CToolbarCheckList(QWidget* pParent = nullptr);

    void AddBar(const QString& text, CControlBar* pBar, bool bChecked, bool bEnabled);
    CControlBar* GetBar(int nRow) const;
    bool IsChecked(int nRow) const;
    void SetChecked(int nRow, bool bChecked);
    bool IsItemEnabled(int nRow) const;
    void SetItemEnabled(int nRow, bool bEnabled);
};

// View > Toolbars... (131): the frame's dockable bars other than the view bars, with their
// visibility, names, permission in the current view, Reset or Remove, New... and Customize....
// It changes only the allowed mask of the current view's entry.
class CToolbarsDialog : public CDialog {
    DECLARE_COMMAND_TABLE()

public:
    CToolbarsDialog(CMainFrame* pFrame, CViewTableEntry* pViewMasks, QWidget* pParent = nullptr);

    BOOL OnInitDialog() override;

    CToolbarCheckList* GetList() const { return m_pList; }
    QLineEdit* GetNameEdit() const { return m_pName; }

    void OnCheckChangeToolbars();
    void OnSelChangeToolbars();
    void OnKillFocusName();
    void OnNewToolbar();
    void OnCustomize();
    void OnEnableToolbar();
    void OnResetToolbar();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CControlBar* SelectedBar() const;
    bool IsAllowed(const CControlBar* pBar) const;
    static void SetTextIfChanged(QPushButton* pButton, const QString& text);

    CMainFrame* m_pFrame;
    CViewTableEntry* m_pViewMasks;
    CToolbarCheckList* m_pList;
    QLineEdit* m_pName;
    QPushButton* m_pEnable;
    QPushButton* m_pReset;
    QLabel* m_pEnableText;
    QLabel* m_pDisableText;
    QLabel* m_pResetText;
    QLabel* m_pRemoveText;
};

// The New Toolbar dialog (132): a name of at most 64 characters, unique among the frame's
// toolbars (OK enabled while there is one), and whether the toolbar is for every view.
class CNewToolbarDialog : public CDialog {
public:
    CNewToolbarDialog(CMainFrame* pFrame, QWidget* pParent = nullptr);

    QLineEdit* GetEdit() const { return m_pEdit; }

    QString m_strName;
    BOOL m_bGlobal = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChangeName();

private:
    CMainFrame* m_pFrame;
    QLineEdit* m_pEdit;
    QCheckBox* m_pGlobal;
    QPushButton* m_pOK;
};
