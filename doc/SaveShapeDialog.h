#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

class CShapeRecording;
class IShapeGallery;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "New Shape": the name, file title and gallery category of a recorded shape about to be saved
// as a ".ctd" file into the Shapes gallery, with whether to keep its texturing and its aspect
// ratio. On OK the target path is checked and made; the dialog itself writes nothing.
class CSaveShapeDialog : public CDialog {
public:
    static constexpr int kMaxNameLength = 64;
    static constexpr int kMaxCategoryLength = 40;

    explicit CSaveShapeDialog(IShapeGallery* pGallery, QWidget* pParent = nullptr);

    BOOL OnInitDialog() override;

    // Filled by the caller before DoModal.
    QString m_strName;
    QString m_strTitle;
    QString m_strCategory;
    QString m_strInfo;
    BOOL m_bKeepTexturing = TRUE;
    BOOL m_bKeepTexturingEnabled = FALSE;
    BOOL m_bKeepAspect = FALSE;
    // Set when the dialog ends with OK.
    QString m_strPath;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The name changed: the title follows it while the user has not edited the title.
    void OnNameChange();
    // The checks of OK, in order; FALSE keeps the dialog open.
    BOOL ValidateTarget(CDataExchange* pDX);

    IShapeGallery* m_pGallery;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pTitle = nullptr;
    QComboBox* m_pCategory = nullptr;
    QCheckBox* m_pKeepTexturing = nullptr;
    QCheckBox* m_pKeepAspect = nullptr;
    QLabel* m_pInfo = nullptr;
    bool m_bTitleModified = false;
};

// Saves a recording as a new gallery shape: asks for its name and category in "New Shape",
// builds the normalised shape and writes it. 1 when written; 0 when there is nothing to save
// or the user cancelled; -1 when it could not be saved (no Shapes folder, message 200; the
// shape could not be built or written, message 203), so that the recording can be kept.
int SaveSelectionAsShape(const CShapeRecording& recording);
