/*
 * Lets the user walk through folders and returns the one that is open when OK is pressed. Every
 * move, whether by double click, Return or the places box, goes through OpenFolder, which
 * refreshes the whole window and records the folder in m_strOpen. That value reaches m_strFolder
 * only when the window is accepted, so browsing and cancelling change no result. DoModal does not
 * show its own object's window: it sends a prompt request, and RunFolderPrompt answers such a
 * request with a dialog of its own.
 */
#include "platform/FolderDialog.h"

#include "platform/Prompt.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CFolderDialog::CFolderDialog(const QString& initial, QWidget* pParent)
    : QDialog(pParent), m_strFolder(initial.isEmpty() ? QDir::currentPath() : initial), m_pBox(new QLineEdit(this)),
      m_pFolders(new QListWidget(this)), m_pPlaces(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Choose Folder"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_pBox->setReadOnly(true);
    SetDlgCtrlID(m_pBox, IDC_FOLDER_NAME);
    SetDlgCtrlID(m_pFolders, IDC_FOLDER_LIST);
    SetDlgCtrlID(m_pPlaces, IDC_FOLDER_PLACES);
    m_pFolders->setMinimumSize(280, 220);
    // The list's key presses pass through eventFilter first, which is where Return opens a folder.
    m_pFolders->installEventFilter(this);

    auto* foldersLabel = new QLabel(QStringLiteral("&Folders:"), this);
    foldersLabel->setBuddy(m_pFolders);
    auto* placesLabel = new QLabel(QStringLiteral("Dri&ves:"), this);
    placesLabel->setBuddy(m_pPlaces);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    SetDlgCtrlID(ok, IDOK);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    SetDlgCtrlID(cancel, IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(foldersLabel);
    layout->addWidget(m_pBox);
    layout->addWidget(m_pFolders);
    layout->addWidget(placesLabel);
    layout->addWidget(m_pPlaces);
    layout->addWidget(buttons);

    connect(m_pFolders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        OpenFolder(item->data(Qt::UserRole).toString());
    });
    // The places must be filled before the first OpenFolder, which selects the matching one among
    // them.
    FillPlaces();
    // The activated signal comes from user choices only, so the setCurrentIndex call in OpenFolder
    // does not lead back here.
    connect(m_pPlaces, &QComboBox::activated, this, [this](int index) {
        OpenFolder(m_pPlaces->itemData(index).toString());
    });
    OpenFolder(StartFolder(initial));
}

QString CFolderDialog::StartFolder(const QString& initial)
{
    if (initial.isEmpty())
        return QDir::currentPath();
    // A relative path is taken from the current directory. With "/home/u" current and "a/b"
    // missing, the loop tries "/home/u/a/b", then "/home/u/a", and stops at "/home/u" if neither
    // is a folder.
    QString folder = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(initial));
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent, so this check ends a climb that finds no folder.
        if (parent == folder)
            return QDir::currentPath();
        folder = parent;
    }
    return folder;
}

void CFolderDialog::FillPlaces()
{
    QStringList places{QStringLiteral("/"), QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !places.contains(volume.rootPath()))
            places << volume.rootPath();
    for (const QString& place : places)
        m_pPlaces->addItem(place, place);
}

void CFolderDialog::OpenFolder(const QString& folder)
{
    const QString target = QDir::cleanPath(folder);
    // A folder that has vanished or is no folder leaves the window as it was, so m_strOpen keeps
    // the last one opened successfully.
    if (!QFileInfo(target).isDir())
        return;
    m_strOpen = target;
    m_pBox->setText(target);
    m_pFolders->clear();
    const QDir dir(target);
    if (!dir.isRoot()) {
        // Constructing an item with the list as parent appends it, so ".." comes first everywhere
        // but in the root. Each item carries its full path as user data, because its text is just
        // a name.
        auto* up = new QListWidgetItem(QStringLiteral(".."), m_pFolders);
        up->setData(Qt::UserRole, QFileInfo(target).path());
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        auto* item = new QListWidgetItem(entry.fileName(), m_pFolders);
        item->setData(Qt::UserRole, entry.absoluteFilePath());
    }
    // Return acts on the current item, so one is selected at once to let the keyboard walk on.
    if (m_pFolders->count() > 0)
        m_pFolders->setCurrentRow(0);
    // The places list shows the place the folder lies in, when it is one of them.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < m_pPlaces->count(); ++i) {
        const QString place = m_pPlaces->itemData(i).toString();
        // The slash keeps "/home/u" from matching "/home/u2"; "/" already ends in one and gets no
        // second.
        const bool inside = target == place || target.startsWith(place.endsWith(QLatin1Char('/')) ? place : place + QLatin1Char('/'));
        // The longest match wins: for "/home/u/x" both "/" (length 1) and "/home/u" (length 7)
        // fit, and the latter is shown.
        if (inside && place.size() > bestLength) {
            best = i;
            bestLength = place.size();
        }
    }
    if (best >= 0)
        m_pPlaces->setCurrentIndex(best);
}

bool CFolderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pFolders && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_pFolders->currentItem() != nullptr) {
            OpenFolder(m_pFolders->currentItem()->data(Qt::UserRole).toString());
            // Consuming the key keeps it from reaching the dialog, where Return would press the
            // default OK button and close the window.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int CFolderDialog::RunWindow()
{
    if (exec() != QDialog::Accepted)
        return IDCANCEL;
    m_strFolder = m_strOpen;
    return IDOK;
}

int CFolderDialog::DoModal()
{
    CPromptRequest request;
    request.kind = PromptKind::Folder;
    request.caption = windowTitle();
    // The constructor put the current directory here for an empty initial folder, so the request
    // then names that directory.
    request.fileName = m_strFolder;
    const CPromptAnswer answer = ShowPrompt(request);
    if (answer.nResult != IDOK)
        return IDCANCEL;
    m_strFolder = answer.path;
    return IDOK;
}

CPromptAnswer RunFolderPrompt(const CPromptRequest& request)
{
    CFolderDialog dialog(request.fileName, AfxGetMainWnd());
    CPromptAnswer answer;
    answer.nResult = dialog.RunWindow();
    // On a cancel the path stays empty, since m_strFolder would still hold the initial folder.
    if (answer.nResult == IDOK)
        answer.path = dialog.m_strFolder;
    return answer;
}
