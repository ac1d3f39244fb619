/*
 * Shows a scene's file details, its editable summary and its statistics on three pages. The sheet
 * parses the summary from the scene root once and hands it to the General page for display and to
 * the Summary page for editing. Edits are collected in the summary by the data exchange and reach
 * the scene only through the Summary page's OnOK. The pages find their controls by id, so the ids
 * set in the constructors and those used later must agree.
 */
#include "doc/SceneInfoSheet.h"

#include "doc/KvaDoc.h"
#include "doc/SceneStatistics.h"
#include "platform/DataExchange.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* AddField(QWidget* page, QFormLayout* form, const QString& label, UINT nID)
{
    auto* field = new QLabel(page);
    // Lets the user select the value with the mouse and copy it.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetDlgCtrlID(field, nID);
    form->addRow(label, field);
    return field;
}

// Gives null when the page has no label with this id. OnInitDialog uses the result untested, so
// each id it asks for has to be created in the constructor.
QLabel* Field(CDialog* page, UINT nID)
{
    return qobject_cast<QLabel*>(page->GetDlgItem(nID));
}

} // namespace

// ---- General ------------------------------------------------------------------------------

CSceneGeneralPage::CSceneGeneralPage(CKvaDoc* document, const SceneSummary& summary)
    : CPropertyPage(IDD_SCENE_GENERAL, QStringLiteral("General")), m_pDocument(document), m_summary(summary)
{
    auto* form = new QFormLayout(this);
    auto* icon = new QLabel(this);
    SetDlgCtrlID(icon, IDC_GENERAL_ICON);
    auto* name = new QLabel(this);
    SetDlgCtrlID(name, IDC_GENERAL_NAME);
    form->addRow(icon, name);
    AddField(this, form, QStringLiteral("Location:"), IDC_GENERAL_LOCATION);
    AddField(this, form, QStringLiteral("Size:"), IDC_GENERAL_SIZE);
    AddField(this, form, QStringLiteral("Created:"), IDC_GENERAL_CREATED);
    AddField(this, form, QStringLiteral("Modified:"), IDC_GENERAL_MODIFIED);
    AddField(this, form, QStringLiteral("Accessed:"), IDC_GENERAL_ACCESSED);
    AddField(this, form, QStringLiteral("Last saved by:"), IDC_GENERAL_LAST_SAVED_BY);
    AddField(this, form, QStringLiteral("Total editing time:"), IDC_GENERAL_EDITING_TIME);
}

// The digit after the comma is tenths of a KB, cut off and not rounded: 1536 gives "1,5KB (1536
// bytes)" and 2047 gives "1,9KB (2047 bytes)".
QString CSceneGeneralPage::FormatFileSize(int64_t size)
{
    return QStringLiteral("%1,%2KB (%3 bytes)")
        .arg(QString::number(size / 1024), QString::number((size % 1024) * 10 / 1024), QString::number(size));
}

BOOL CSceneGeneralPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const QString path = m_pDocument ? m_pDocument->GetPathName() : QString();
    // A document that has no file yet shows just its title; the other fields stay blank.
    if (path.isEmpty()) {
        Field(this, IDC_GENERAL_NAME)->setText(m_pDocument ? m_pDocument->GetTitle() : QString());
        return TRUE;
    }
    const QFileInfo info(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole path as the name and the
    // location stays empty. "/scenes/house" splits into "house" and "/scenes".
    Field(this, IDC_GENERAL_NAME)->setText(path.mid(slash + 1));
    Field(this, IDC_GENERAL_LOCATION)->setText(slash >= 0 ? path.left(slash) : QString());
    const QIcon icon = QFileIconProvider().icon(info);
    Field(this, IDC_GENERAL_ICON)->setPixmap(icon.pixmap(32, 32));
    // If the file has since gone, size and dates stay blank, but the summary values below are
    // still shown.
    if (info.exists()) {
        const QLocale locale;
        Field(this, IDC_GENERAL_SIZE)->setText(FormatFileSize(info.size()));
        // Some file systems keep no creation time; the date is then invalid and the field stays
        // empty.
        if (const QDateTime created = info.birthTime(); created.isValid())
            Field(this, IDC_GENERAL_CREATED)->setText(locale.toString(created, QLocale::LongFormat));
        if (const QDateTime modified = info.lastModified(); modified.isValid())
            Field(this, IDC_GENERAL_MODIFIED)->setText(locale.toString(modified, QLocale::LongFormat));
        // The access time is shown as a date without the time of day.
        if (const QDateTime accessed = info.lastRead(); accessed.isValid())
            Field(this, IDC_GENERAL_ACCESSED)->setText(locale.toString(accessed.date(), QLocale::LongFormat));
    }
    Field(this, IDC_GENERAL_LAST_SAVED_BY)->setText(m_summary.lastSavedBy);
    // Whole minutes from seconds: 150 gives "2 minutes", and less than 60 gives "0 minutes".
    Field(this, IDC_GENERAL_EDITING_TIME)->setText(QStringLiteral("%1 minutes").arg(m_summary.editingTime / 60));
    return TRUE;
}

// ---- Summary ------------------------------------------------------------------------------

CSceneSummaryPage::CSceneSummaryPage(CKvaDoc* document, SceneSummary& summary)
    : CPropertyPage(IDD_SCENE_SUMMARY, QStringLiteral("Summary")), m_pDocument(document), m_summary(summary)
{
    auto* form = new QFormLayout(this);
    // The edits are not kept in members; the data exchange reaches them by their control ids.
    const auto addEdit = [&](const QString& label, UINT nID) {
        auto* edit = new QLineEdit(this);
        SetDlgCtrlID(edit, nID);
        form->addRow(label, edit);
    };
    addEdit(QStringLiteral("&Title:"), IDC_SUMMARY_TITLE);
    addEdit(QStringLiteral("&Author:"), IDC_SUMMARY_AUTHOR);
    addEdit(QStringLiteral("&Company:"), IDC_SUMMARY_COMPANY);
    addEdit(QStringLiteral("&Version:"), IDC_SUMMARY_VERSION);
    auto* comments = new QPlainTextEdit(this);
    SetDlgCtrlID(comments, IDC_SUMMARY_COMMENTS);
    // Tab moves on to the next control here, so it cannot be typed into the comments.
    comments->setTabChangesFocus(true);
    form->addRow(QStringLiteral("C&omments:"), comments);
}

// Serves both directions: it fills the fields from the summary and copies the edits back. The
// scene itself is not touched here.
void CSceneSummaryPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SUMMARY_TITLE, m_summary.title);
    DDX_Text(pDX, IDC_SUMMARY_AUTHOR, m_summary.author);
    DDX_Text(pDX, IDC_SUMMARY_COMPANY, m_summary.company);
    DDX_Text(pDX, IDC_SUMMARY_VERSION, m_summary.version);
    DDX_Text(pDX, IDC_SUMMARY_COMMENTS, m_summary.comments);
}

void CSceneSummaryPage::OnOK()
{
    // Without a document or a scene root there is nowhere to store the summary, and the edits are
    // dropped.
    if (CRootNode* root = m_pDocument ? m_pDocument->GetSceneRoot() : nullptr) {
        // Holds the scene's lock while the summary is written into the root, and releases it on
        // leaving the block.
        std::lock_guard lock(root->GetLock());
        ComposeSummary(m_summary, root);
    }
}

// ---- Statistics ---------------------------------------------------------------------------

CSceneStatisticsPage::CSceneStatisticsPage(CKvaDoc* document)
    : CPropertyPage(IDD_SCENE_STATISTICS, QStringLiteral("Statistics")), m_pDocument(document),
      m_pList(new QTreeWidget(this))
{
    SetDlgCtrlID(m_pList, IDC_SCENE_STATISTICS_LIST);
    m_pList->setMinimumSize(360, 300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

BOOL CSceneStatisticsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CRootNode* root = m_pDocument ? m_pDocument->GetSceneRoot() : nullptr;
    // The root is null when there is no document or no scene, so FillStatistics has to accept null
    // for both.
    FillStatistics(m_pList, root, m_pDocument);
    return TRUE;
}

// ---- the sheet ----------------------------------------------------------------------------

CSceneInfoSheet::CSceneInfoSheet(CKvaDoc* document, QWidget* pParent)
    : CPropertySheet(IDD_SCENE_INFO, LoadString(IDS_SCENE_INFO), pParent),
      m_summary(ParseSummary(document ? document->GetSceneRoot() : nullptr))
{
    // The summary is already parsed at this point, because members are initialised before the
    // constructor body runs.
    AddPage(new CSceneGeneralPage(document, m_summary));
    AddPage(new CSceneSummaryPage(document, m_summary));
    AddPage(new CSceneStatisticsPage(document));
    // Pages count from 0 in the order they were added, so the sheet opens on Summary. Adding a
    // page before it means changing this index.
    SetActivePage(1);
}
