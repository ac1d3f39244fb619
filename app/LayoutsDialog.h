#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

class CLayoutList;
class CMainFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The Layouts dialog (157): the layouts in list order; Activate makes the selected one active,
// Add... appends a new one, and the fourth button removes a user layout or resets a built-in.
class CLayoutsDialog : public CDialog {
    DECLARE_COMMAND_TABLE()

public:
    CLayoutsDialog(CLayoutList& list, CMainFrame* pFrame, QWidget* pParent = nullptr);

    QListWidget* GetList() const { return m_pList; }

    int m_nSelected = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAdd();
    void OnRemove();
    void OnSelChangeList();
    void OnDblClkList();

private:
    // Button 4 reads "&Reset" for a built-in layout, "&Remove" for a user layout.
    void UpdateRemoveButton();

    CLayoutList& m_list;
    CMainFrame* m_pFrame;
    QListWidget* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QLabel* m_pResetText;
    QLabel* m_pRemoveText;
};

// The Add Layout dialog (158): the new layout's name, at most 64 characters; OK stays disabled
// while it is empty.
class CLayoutNameDialog : public CDialog {
public:
    explicit CLayoutNameDialog(QWidget* pParent = nullptr);

    QLineEdit* GetEdit() const { return m_pEdit; }

    QString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    QLineEdit* m_pEdit;
    QPushButton* m_pOK;
};
