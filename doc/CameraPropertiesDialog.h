#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

class CCameraNode;
class CKvaDoc;

// "Camera Properties": the name of a camera. The caller sets the document, the camera and the
// name (the camera's current name), runs DoModal and, on OK, applies the name. OK refuses a
// name that another camera under the shown root has exactly, or the free camera's name, with
// message 209 and the focus back in the edit. The free camera's name cannot be edited.
class CCameraPropertiesDialog : public CDialog {
public:
    // The longest name the edit takes.
    static constexpr int kMaxChars = 255;

    explicit CCameraPropertiesDialog(QWidget* pParent = nullptr);

    BOOL OnInitDialog() override;

    QString m_strName;
    CKvaDoc* m_pDoc = nullptr;
    CCameraNode* m_pCamera = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// Opens the dialog for the camera and, on OK, renames it and sends hint 10 code 4 with the
// camera and no sender. Answers whether the name was applied.
BOOL EditCameraProperties(CKvaDoc* pDoc, CCameraNode* pCamera, QWidget* pParent = nullptr);
