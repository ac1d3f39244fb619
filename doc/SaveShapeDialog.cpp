/*
 * Saves a recorded selection as a shape file in the gallery. SaveSelectionAsShape counts the
 * parts, faces and textures, fills the dialog's public members and runs it. On OK the dialog
 * copies its controls back and ValidateTarget turns title and category into a path. The recording
 * is then built into a shape and written, and the gallery's next number and default category move
 * on only after a successful write.
 */
#include "doc/SaveShapeDialog.h"

#include "doc/ShapeGallery.h"
#include "model/ShapeRecording.h"
#include "platform/DataExchange.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WndId.h"
#include "platform/base/NoCase.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The file exists and carries no owner write permission (the read-only attribute), or we may
// not write it.
bool IsReadOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    // A path that does not exist yet is not read-only, so a new shape passes without a question.
    if (!info.exists() || info.isDir())
        return false;
    // Both tests are needed: access can succeed for root on a file without the owner write bit,
    // and can fail for a file whose owner is someone else.
    return !(info.permissions() & QFileDevice::WriteOwner) || ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

} // namespace

CSaveShapeDialog::CSaveShapeDialog(IShapeGallery* pGallery, QWidget* pParent)
    : CDialog(IDD_SAVE_SHAPE, pParent), m_pGallery(pGallery)
{
    setWindowTitle(LoadString(IDS_NEW_SHAPE_CAPTION));
    auto* layout = new QVBoxLayout(this);
    m_pName = new QLineEdit(this);
    SetDlgCtrlID(m_pName, IDC_SHAPE_NAME);
    m_pTitle = new QLineEdit(this);
    SetDlgCtrlID(m_pTitle, IDC_SHAPE_TITLE);
    m_pCategory = new QComboBox(this);
    m_pCategory->setEditable(true);
    m_pCategory->setInsertPolicy(QComboBox::NoInsert);
    SetDlgCtrlID(m_pCategory, IDC_SHAPE_CATEGORY);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pName);
    form->addRow(QStringLiteral("&Title:"), m_pTitle);
    form->addRow(QStringLiteral("&Category:"), m_pCategory);
    layout->addLayout(form);
    m_pKeepTexturing = new QCheckBox(QStringLiteral("&Keep texturing"), this);
    SetDlgCtrlID(m_pKeepTexturing, IDC_SHAPE_KEEP_TEXTURING);
    m_pKeepAspect = new QCheckBox(QStringLiteral("Keep &aspect ratio"), this);
    SetDlgCtrlID(m_pKeepAspect, IDC_SHAPE_KEEP_ASPECT);
    layout->addWidget(m_pKeepTexturing);
    layout->addWidget(m_pKeepAspect);
    m_pInfo = new QLabel(this);
    // Plain text keeps characters such as < in the information from being taken for markup.
    m_pInfo->setTextFormat(Qt::PlainText);
    SetDlgCtrlID(m_pInfo, IDC_SHAPE_INFORMATION);
    layout->addWidget(m_pInfo);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    // No help content exists yet.
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    SetDlgCtrlID(help, ID_HELP);
    help->setEnabled(false);
    layout->addWidget(buttons);

    // textChanged also fires when the program sets the text, but textEdited fires only for the
    // user's typing. The title that OnNameChange fills in therefore does not count as modified.
    connect(m_pName, &QLineEdit::textChanged, this, [this] { OnNameChange(); });
    connect(m_pTitle, &QLineEdit::textEdited, this, [this] { m_bTitleModified = true; });
}

BOOL CSaveShapeDialog::OnInitDialog()
{
    m_pKeepTexturing->setEnabled(m_bKeepTexturingEnabled != FALSE);
    if (m_pGallery != nullptr && m_pGallery->ShowsCategories()) {
        m_pCategory->addItems(m_pGallery->GetCategories());
        m_pCategory->lineEdit()->setMaxLength(kMaxCategoryLength);
    } else {
        // A disabled category box also tells DoDataExchange and ValidateTarget that no category is
        // wanted.
        m_pCategory->setEnabled(false);
    }
    m_pName->setMaxLength(kMaxNameLength);
    m_pTitle->setMaxLength(kMaxNameLength);
    // The title starts equal to the name, replacing a title the caller may have set. It must be
    // set before the base call loads the controls.
    m_strTitle = m_strName;
    CDialog::OnInitDialog();
    m_bTitleModified = false;
    return TRUE;
}

// Once the user has typed in the title it stays independent, even if it is typed back to match the
// name.
void CSaveShapeDialog::OnNameChange()
{
    if (!m_bTitleModified)
        m_pTitle->setText(m_pName->text());
}

void CSaveShapeDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SHAPE_NAME, m_strName);
    DDX_Text(pDX, IDC_SHAPE_TITLE, m_strTitle);
    // With the box disabled, OK clears the category, so a default passed in by the caller does not
    // reach the path.
    if (m_pCategory->isEnabled())
        DDX_Text(pDX, IDC_SHAPE_CATEGORY, m_strCategory);
    else if (pDX->m_bSaveAndValidate)
        m_strCategory.clear();
    DDX_Text(pDX, IDC_SHAPE_INFORMATION, m_strInfo);
    DDX_Check(pDX, IDC_SHAPE_KEEP_TEXTURING, m_bKeepTexturing);
    DDX_Check(pDX, IDC_SHAPE_KEEP_ASPECT, m_bKeepAspect);
    // Runs last, because the checks read the members filled by the transfers above.
    if (pDX->m_bSaveAndValidate)
        ValidateTarget(pDX);
}

BOOL CSaveShapeDialog::ValidateTarget(CDataExchange* pDX)
{
    // The category may be empty only when its box is disabled.
    if (m_strName.isEmpty() || m_strTitle.isEmpty() || (m_pCategory->isEnabled() && m_strCategory.isEmpty())) {
        AfxMessageBox(IDS_SHAPE_NAME_EMPTY, MB_OK | MB_ICONEXCLAMATION);
        // Picks the first empty field in the order name, title, category.
        pDX->Fail(m_strName.isEmpty() ? IDC_SHAPE_NAME : m_strTitle.isEmpty() ? IDC_SHAPE_TITLE : IDC_SHAPE_CATEGORY);
        return FALSE;
    }
    QString path;
    // The file is called after the title, while the name goes into the shape itself. Without a
    // gallery the result is -1, which is reported on the title field.
    const int made = m_pGallery != nullptr
                         ? m_pGallery->MakeItemPath(path, m_strTitle, QStringLiteral(".ctd"), m_strCategory, IDS_SHAPE_EXISTS)
                         : -1;
    if (made != 0) {
        pDX->Fail(made == -2 ? IDC_SHAPE_CATEGORY : IDC_SHAPE_TITLE);
        return FALSE;
    }
    // An existing read-only target needs the user's consent, and answering No returns to the title
    // so that another one can be chosen.
    if (IsReadOnlyFile(path)) {
        if (AfxMessageBox(IDS_TARGET_READ_ONLY, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            pDX->Fail(IDC_SHAPE_TITLE);
            return FALSE;
        }
        // Adds the owner's write bit and keeps the other permissions as they are.
        if (!QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner)) {
            AfxMessageBox(IDS_CANT_CREATE_OUTPUT_FILE, MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail(IDC_SHAPE_TITLE);
            return FALSE;
        }
    }
    // Set only after all the checks have passed, so a refused attempt leaves the earlier value.
    m_strPath = path;
    return TRUE;
}

namespace {

// The number of different texture names among the parts, letter case aside; empty names do
// not count.
int CountTextures(const CShapeRecording& recording)
{
    // Holds pointers to the names inside the recording, not copies, so the parts must stay in
    // place while counting. Textures "Brick", "brick", "" and "Wood" count as 2.
    std::vector<const std::string*> names;
    for (int i = 0; i < recording.GetRecordedCount(); ++i) {
        const std::string& name = recording.GetPart(i).m_texture;
        if (name.empty())
            continue;
        bool known = false;
        for (const std::string* other : names)
            known = known || EqualsNoCase(*other, name);
        if (!known)
            names.push_back(&name);
    }
    return static_cast<int>(names.size());
}

} // namespace

int SaveSelectionAsShape(const CShapeRecording& recording)
{
    IShapeGallery* gallery = GetShapeGallery();
    if (gallery == nullptr || !gallery->HasFolder()) {
        AfxMessageBox(IDS_NO_SHAPES_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    const int shapes = recording.GetRecordedCount();
    int faces = 0;
    for (int i = 0; i < shapes; ++i)
        faces += recording.GetPart(i).GetFaceCount();
    const int textures = CountTextures(recording);
    // An empty recording ends quietly with 0, before a dialog is shown.
    if (shapes == 0)
        return 0;

    CSaveShapeDialog dialog(gallery);
    // Without textures the check box starts cleared and disabled, so the shape is written without
    // texturing.
    dialog.m_bKeepTexturing = textures > 0 ? TRUE : FALSE;
    dialog.m_bKeepTexturingEnabled = textures > 0 ? TRUE : FALSE;
    // Suggests a name from the gallery's counter: 7 gives "Shape7".
    dialog.m_strName = QStringLiteral("Shape%1").arg(static_cast<unsigned>(gallery->GetNextShapeNumber()));
    dialog.m_strCategory = gallery->GetDefaultCategory();
    // The texts are printf formats of the string table.
    const QByteArray format = LoadString(textures > 0 ? IDS_SHAPE_INFO_TEXTURES : IDS_SHAPE_INFO_NO_TEXTURES).toUtf8();
    // The arguments must match the chosen format: shapes, faces and textures for the first, shapes
    // and faces for the second.
    dialog.m_strInfo = textures > 0 ? QString::asprintf(format.constData(), shapes, faces, textures)
                                    : QString::asprintf(format.constData(), shapes, faces);
    // Cancelling uses up no shape number, since the counter is moved only at the end.
    if (dialog.DoModal() != IDOK)
        return 0;

    CWaitCursor wait;
    const QByteArray name = dialog.m_strName.toUtf8();
    auto shape = recording.BuildShape(std::string(name.constData(), static_cast<size_t>(name.size())));
    if (shape)
        shape->m_keep = dialog.m_bKeepAspect ? 1 : 0;
    // A shape that could not be built and a file that could not be written give the same message
    // and result.
    if (!shape || !shape->Write(QFile::encodeName(dialog.m_strPath).toStdString(), dialog.m_bKeepTexturing != FALSE)) {
        AfxMessageBox(IDS_CANT_CREATE_SHAPE, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    gallery->OnItemWritten();
    // The counter goes up even if the user typed a name of their own, so after 7 the next
    // suggestion is "Shape8".
    gallery->SetNextShapeNumber(gallery->GetNextShapeNumber() + 1);
    gallery->SetDefaultCategory(dialog.m_strCategory);
    return 1;
}
