/*
 * Asks for an object's name and category, turns them into a gallery file path, and saves the
 * object there. OnInitDialog settles the starting destination and category from the state of the
 * gallery, UpdateEnabling opens the fields that apply, and DoDataExchange checks the input and
 * makes the path on OK. SaveObjectAs runs the dialog in its plain mode, writes the file, and then
 * brings the name and saved state of an object under edit into line with it. Without a usable
 * gallery the plain mode gives up, while ask mode still offers the scene and the clipboard.
 */
#include "doc/SaveObjectDialog.h"

#include "doc/KvaDoc.h"
#include "doc/ObjectFile.h"
#include "doc/ObjectGallery.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/DataExchange.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

// The three destination buttons share one handler, because it reads the checked button from the
// group.
BEGIN_COMMAND_TABLE(CSaveObjectDialog, CDialog)
    ON_COMMAND(IDNO, OnNo)
    ON_COMMAND(IDC_SAVE_TO_SCENE, OnDestination)
    ON_COMMAND(IDC_SAVE_TO_CLIPBOARD, OnDestination)
    ON_COMMAND(IDC_SAVE_TO_GALLERY, OnDestination)
END_COMMAND_TABLE()

namespace {

const QString kIllegalNameCharacters = QStringLiteral(" \t\\/:?*<>|.,{}[]+'\"#");

} // namespace

BOOL ValidateObjectName(const QString& name, BOOL bShow)
{
    if (name.isEmpty())
        return TRUE;
    // A null character means that nothing has been refused so far.
    QChar refused;
    for (const QChar c : name)
        if (kIllegalNameCharacters.contains(c)) {
            refused = c;
            break;
        }
    // The leading digit is looked at only when no illegal character was found, so "3 cats" reports
    // the blank and "3cats" reports the 3.
    if (refused.isNull() && name.front() >= QLatin1Char('0') && name.front() <= QLatin1Char('9'))
        refused = name.front();
    if (refused.isNull())
        return TRUE;
    if (bShow) {
        QString message;
        AfxFormatString1(message, IDS_ILLEGAL_OBJECT_NAME, QString(refused));
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    }
    return FALSE;
}

CSaveObjectDialog::CSaveObjectDialog(const QString& name, const QString& category, BOOL bAskMode, QWidget* pParent)
    : CDialog(bAskMode ? IDD_SAVE_OBJECT_ASK : IDD_SAVE_OBJECT, pParent),
      m_bAskMode(bAskMode),
      m_strName(name),
      m_strCategory(category),
      m_pGallery(GetObjectGallery())
{
    setWindowTitle(QStringLiteral("Save Object"));
    auto* layout = new QVBoxLayout(this);
    if (bAskMode) {
        layout->addWidget(new QLabel(QStringLiteral("Do you want to save the object to:"), this));
        m_pDestinations = new QButtonGroup(this);
        const struct {
            UINT nID;
            const char* text;
        } choices[] = {{IDC_SAVE_TO_SCENE, "&Scene"}, {IDC_SAVE_TO_CLIPBOARD, "Clip&board"}, {IDC_SAVE_TO_GALLERY, "Object &Gallery"}};
        for (const auto& choice : choices) {
            auto* radio = new QRadioButton(QString::fromLatin1(choice.text), this);
            // The group id is the offset from IDC_SAVE_TO_SCENE and is later used as an
            // ObjectDestination, so the three control ids must stay consecutive and in the order
            // scene, clipboard, gallery.
            m_pDestinations->addButton(radio, static_cast<int>(choice.nID - IDC_SAVE_TO_SCENE));
            BindButton(radio, choice.nID);
            layout->addWidget(radio);
        }
    }
    m_pName = new QLineEdit(this);
    SetDlgCtrlID(m_pName, IDC_OBJECT_NAME);
    m_pCategory = new QComboBox(this);
    m_pCategory->setEditable(true);
    // A typed category is not added to the drop-down list; it is just read back as text.
    m_pCategory->setInsertPolicy(QComboBox::NoInsert);
    SetDlgCtrlID(m_pCategory, IDC_OBJECT_CATEGORY);
    auto* form = new QFormLayout;
    // Ask mode has a No button that uses Alt+N, so the name field takes M there.
    form->addRow(bAskMode ? QStringLiteral("Na&me:") : QStringLiteral("&Name:"), m_pName);
    form->addRow(QStringLiteral("&Category:"), m_pCategory);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(bAskMode ? QStringLiteral("&Yes") : QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    if (bAskMode)
        BindButton(buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::NoRole), IDNO);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    if (!bAskMode)
        buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);
    layout->addWidget(buttons);
}

BOOL CSaveObjectDialog::OnInitDialog()
{
    if (m_pGallery == nullptr || !m_pGallery->HasItemList()) {
        // The plain mode can save nowhere but the gallery, so it ends as cancelled before any
        // control is filled.
        if (!m_bAskMode) {
            AfxMessageBox(IDS_NO_OBJECTS_FOLDER, MB_OK | MB_ICONEXCLAMATION);
            EndDialog(IDCANCEL);
            return FALSE;
        }
        // A null m_pGallery is what UpdateEnabling tests to keep the name and category disabled
        // for the rest of the dialog.
        m_pGallery = nullptr;
        m_nDestination = kSaveToScene;
        m_strCategory.clear();
        if (QWidget* gallery = GetDlgItem(IDC_SAVE_TO_GALLERY))
            gallery->setEnabled(false);
    } else {
        QStringList categories = m_pGallery->GetCategories();
        if (!categories.isEmpty()) {
            // Only the plain mode sorts; ask mode keeps the gallery's own order.
            if (!m_bAskMode)
                categories.sort(Qt::CaseInsensitive);
            m_pCategory->addItems(categories);
            if (m_strCategory.isEmpty()) {
                m_strCategory = m_pGallery->GetDefaultCategory();
                // Remembers that the category came from the gallery's default, so that
                // DoDataExchange may store the user's choice as the new default.
                m_bCategoryDefaulted = TRUE;
                if (m_bAskMode)
                    m_nDestination = kSaveToScene;
            }
        } else {
            // An empty category disables the category box, and OK then makes a path without a
            // category.
            m_strCategory.clear();
        }
    }
    m_pCategory->lineEdit()->setMaxLength(kMaxCategoryLength);
    m_pName->setMaxLength(kMaxNameLength);
    // The base call loads the controls through DoDataExchange, as in MFC, so the members have to
    // be final by now. UpdateEnabling comes after it because it reads the checked destination.
    CDialog::OnInitDialog();
    UpdateEnabling();
    return TRUE;
}

void CSaveObjectDialog::UpdateEnabling()
{
    // The mode is tested before the group is used, since m_pDestinations is null in the plain
    // mode.
    const bool gallery = m_pGallery != nullptr &&
                         (!m_bAskMode || m_pDestinations->checkedId() == kSaveToGallery);
    m_pName->setEnabled(gallery);
    m_pCategory->setEnabled(gallery && !m_strCategory.isEmpty());
}

void CSaveObjectDialog::OnDestination()
{
    UpdateEnabling();
}

// Ends the dialog directly, so the name and category are neither read nor checked.
void CSaveObjectDialog::OnNo()
{
    EndDialog(IDNO);
}

void CSaveObjectDialog::DoDataExchange(CDataExchange* pDX)
{
    // Loading only copies members to controls; the checks below belong to OK.
    if (!pDX->m_bSaveAndValidate) {
        if (m_bAskMode)
            if (QAbstractButton* button = m_pDestinations->button(m_nDestination))
                button->setChecked(true);
        DDX_Text(pDX, IDC_OBJECT_NAME, m_strName);
        DDX_Text(pDX, IDC_OBJECT_CATEGORY, m_strCategory);
        return;
    }
    if (m_bAskMode) {
        // checkedId gives -1 when no button is checked, which counts as the scene.
        m_nDestination = m_pDestinations->checkedId() < 0 ? kSaveToScene : m_pDestinations->checkedId();
        // The scene and the clipboard need no file, so name, category and path are left as they
        // were.
        if (m_nDestination != kSaveToGallery)
            return;
    }
    DDX_Text(pDX, IDC_OBJECT_NAME, m_strName);
    if (m_strName.isEmpty()) {
        AfxMessageBox(IDS_OBJECT_NAME_EMPTY, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail(IDC_OBJECT_NAME);
        return;
    }
    // The empty name has to be caught above, because ValidateObjectName accepts it.
    if (!ValidateObjectName(m_strName, TRUE)) {
        pDX->Fail(IDC_OBJECT_NAME);
        return;
    }
    if (!m_pCategory->isEnabled()) {
        m_strCategory.clear();
    } else {
        DDX_Text(pDX, IDC_OBJECT_CATEGORY, m_strCategory);
        if (m_strCategory.isEmpty()) {
            AfxMessageBox(IDS_OBJECT_NAME_EMPTY, MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail(IDC_OBJECT_CATEGORY);
            return;
        }
    }
    const int result = m_pGallery->MakeItemPath(m_strPath, m_strName, QStringLiteral(".vcd"), m_strCategory, IDS_OBJECT_EXISTS);
    if (result != 0) {
        // A result of -2 points the user at the category, and another non-zero result at the name.
        pDX->Fail(result == -2 ? IDC_OBJECT_CATEGORY : IDC_OBJECT_NAME);
        return;
    }
    // A category passed in by the caller leaves the gallery's default alone.
    if (m_bCategoryDefaulted && !m_strCategory.isEmpty())
        m_pGallery->SetDefaultCategory(m_strCategory);
}

BOOL SaveObjectAs(CKvaDoc* pDoc, CPositNode* object)
{
    if (pDoc == nullptr || object == nullptr)
        return FALSE;
    const QString oldName = object->GetName() ? QString::fromStdString(*object->GetName()) : QString();
    // The empty category makes the dialog start from the gallery's default one.
    CSaveObjectDialog dialog(oldName, QString(), FALSE);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    CWaitCursor wait;
    const bool edited = object == pDoc->GetEditedObject();
    if (!SaveObjectFile(object, dialog.m_strPath, edited ? TRUE : FALSE)) {
        AfxMessageBox(IDS_CANT_SAVE_OBJECT, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (IObjectGallery* gallery = GetObjectGallery())
        gallery->SetSelectNew();
    // Only the object being edited is renamed; another object keeps its name in the scene whatever
    // the file is called.
    if (edited) {
        // An unchanged name skips the whole step, so no undo group is opened for it.
        if (dialog.m_strName != oldName) {
            CUndoManager* log = GetCurrentUndoManager();
            if (log)
                log->BeginGroup(IDS_UNDO_RENAME_OBJECT);
            // Keeps the UTF-8 bytes alive for the string_view passed on the next line.
            const QByteArray name = dialog.m_strName.toUtf8();
            MakeUniquePositName(object, std::string_view(name.constData(), static_cast<size_t>(name.size())), nullptr);
            if (log)
                log->EndGroup();
            // The views are told after the undo group is closed, when the new name is in place.
            pDoc->UpdateAllViewsEx(nullptr, kHintRename, object);
        }
        // The object just saved is not modified: the next hint recomputes the flag from the
        // saved marker, so the marker moves to the log's state as well.
        if (pDoc->IsEditedInPlace())
            pDoc->MarkObjectSaved();
    }
    return TRUE;
}
