/*
 * Lets the user rename a camera and accepts only a name that is not taken. EditCameraProperties
 * fills the dialog's members before DoModal, and DoDataExchange moves the name to and from the
 * edit and checks it on the way back. The dialog changes only its own copy; the camera gets the
 * name after OK, and then the document's views are told.
 */
#include "doc/CameraPropertiesDialog.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/SceneTree.h"
#include "platform/DataExchange.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CCameraPropertiesDialog::CCameraPropertiesDialog(QWidget* pParent) : CDialog(IDD_CAMERA_PROPERTIES, pParent)
{
    setWindowTitle(QStringLiteral("Camera Properties"));
    auto* name = new QLineEdit(this);
    SetDlgCtrlID(name, IDC_CAMERA_NAME);
    name->setMinimumWidth(240);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), name);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    // There is no help content.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

BOOL CCameraPropertiesDialog::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    if (QWidget* edit = GetDlgItem(IDC_CAMERA_NAME))
        edit->setEnabled(m_pCamera == nullptr || !m_pCamera->IsFree());
    return result;
}

void CCameraPropertiesDialog::DoDataExchange(CDataExchange* pDX)
{
    DDV_MaxChars(pDX, IDC_CAMERA_NAME, kMaxChars);
    DDX_Text(pDX, IDC_CAMERA_NAME, m_strName);
    // The checks apply only when the name leaves the dialog. The free camera skips them, since its
    // own name is the reserved one refused below.
    if (!pDX->m_bSaveAndValidate || m_pCamera == nullptr || m_pCamera->IsFree())
        return;
    const std::string name = m_strName.toStdString();
    CSceneNode* shown = m_pDoc != nullptr ? m_pDoc->GetWorkingRoot() : nullptr;
    // The camera being edited is passed along so that its own present name does not count as
    // taken. Without a shown root only the reserved name is refused.
    const bool taken = shown != nullptr && FindCameraByName(shown, m_pCamera, name) != nullptr;
    if (taken || m_strName == LoadString(IDS_FREE_CAMERA)) {
        AfxMessageBox(IDS_CAMERA_NAME_NOT_UNIQUE, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail(IDC_CAMERA_NAME);
    }
}

BOOL EditCameraProperties(CKvaDoc* pDoc, CCameraNode* pCamera, QWidget* pParent)
{
    if (pDoc == nullptr || pCamera == nullptr)
        return FALSE;
    CCameraPropertiesDialog dialog(pParent);
    dialog.m_pDoc = pDoc;
    dialog.m_pCamera = pCamera;
    dialog.m_strName = QString::fromStdString(pCamera->GetName().value_or(std::string()));
    if (dialog.DoModal() != IDOK)
        return FALSE;
    {
        // The lock covers the rename alone and is released before the views are told, so their
        // handlers do not run under it.
        std::lock_guard lock(pCamera->GetLock());
        pCamera->SetName(dialog.m_strName.toStdString());
    }
    CameraHintRecord record;
    record.nCode = kCameraRenamed;
    record.pCamera = pCamera;
    record.frame = pCamera->GetFrame();
    pDoc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
    return TRUE;
}
