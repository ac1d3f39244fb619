#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

class CPositNode;
class IObjectGallery;
class QButtonGroup;
class QComboBox;
class QLineEdit;

// Where an object goes when object edit mode is left (the Save Object dialog's destination).
enum ObjectDestination : int {
    kSaveToScene = 0,
    kSaveToClipboard = 1,
    kSaveToGallery = 2,
};

// "Save Object": the name and category of an object saved into the Objects gallery, turned
// into the object file's path. In ask mode (leaving object edit mode) it also asks where the
// object goes, and its buttons are Yes (OK), No (IDNO) and Cancel.
class CSaveObjectDialog : public CDialog {
    DECLARE_COMMAND_TABLE()

public:
    static constexpr int kMaxNameLength = 64;
    static constexpr int kMaxCategoryLength = 40;

    CSaveObjectDialog(const QString& name, const QString& category, BOOL bAskMode, QWidget* pParent = nullptr);

    BOOL OnInitDialog() override;

    BOOL m_bAskMode;
    BOOL m_bCategoryDefaulted = FALSE;
    int m_nDestination = kSaveToGallery;
    QString m_strName;
    QString m_strCategory;
    QString m_strPath;  // after OK with destination 2

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDestination();
    void OnNo();
    void UpdateEnabling();

    IObjectGallery* m_pGallery;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pCategory = nullptr;
    QButtonGroup* m_pDestinations = nullptr;
};

// Refuses a name holding any of blank, tab, \ / : ? * < > | . , { } [ ] + ' " #, or one that
// starts with a decimal digit; with bShow, message 208 names the first such character (or the
// digit). The empty name passes.
BOOL ValidateObjectName(const QString& name, BOOL bShow);

// Object > Save: asks for a name and category, writes the object into the Objects gallery, and
// renames an object being edited under the new name as one undo step. TRUE when written.
class CKvaDoc;
BOOL SaveObjectAs(CKvaDoc* pDoc, CPositNode* object);
