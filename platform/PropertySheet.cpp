/*
 * Runs a set of dialog pages under tabs with one OK and one Cancel for all. Pages are initialised
 * together at the start, or each on its first showing when m_bCreateOnShow is set. The page being
 * left can veto a tab change or OK through OnKillActive; only after those checks does OnOK let the
 * pages apply. m_nShownPage is the page last made active, negative until OnInitDialog has run, and
 * m_bChangingTab marks tab moves made by the sheet itself, which OnTabChanged ignores.
 */
#include "platform/PropertySheet.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

CPropertyPage::CPropertyPage(UINT nIDTemplate, const QString& caption)
    : CDialog(nIDTemplate, nullptr), m_strCaption(caption)
{
    // A page is a child area of its sheet, never a window of its own.
    setWindowFlags(Qt::Widget);
    setModal(false);
}

void CPropertyPage::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // An ignored key goes on to the parent widget, so Enter and Escape act on the sheet and
        // not on the page alone.
        event->ignore();
        return;
    default:
        CDialog::keyPressEvent(event);
    }
}

void CPropertyPage::EnsureCreated()
{
    if (m_bCreated)
        return;
    // Set before the call, so that a request arriving during OnInitDialog does not initialise the
    // page twice.
    m_bCreated = true;
    OnInitDialog();
}

CPropertySheet::CPropertySheet(UINT nIDSheet, const QString& caption, QWidget* pParent)
    : CDialog(nIDSheet, pParent), m_pTabs(new QTabWidget(this))
{
    setWindowTitle(caption);
    // One row of tabs, scrolled by arrows when they do not fit.
    m_pTabs->setUsesScrollButtons(true);
    m_pTabs->setElideMode(Qt::ElideNone);
    m_pTabs->tabBar()->setExpanding(false);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    // There is no help content.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int nIndex) { OnTabChanged(nIndex); });
}

CPropertySheet::~CPropertySheet()
{
    ReleasePages();
}

void CPropertySheet::ReleasePages()
{
    // Tabs going away can change the current index; with the link cut and both guards set, that no
    // longer calls into the pages.
    QObject::disconnect(m_pTabs, &QTabWidget::currentChanged, this, nullptr);
    m_nShownPage = -1;
    m_bChangingTab = true;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // A page has the same position here as among the tabs, and the other methods use one index for
    // both.
    m_pages.push_back(pPage);
    const bool changing = m_bChangingTab;
    m_bChangingTab = true;  // the first tab added becomes current without being "shown"
    m_pTabs->addTab(pPage, pPage->GetCaption());
    m_bChangingTab = changing;
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (m_nShownPage < 0) {
        // Not running yet: only the start page is chosen.
        m_nStartPage = nPage;
        if (nPage >= 0 && nPage < GetPageCount()) {
            m_bChangingTab = true;
            m_pTabs->setCurrentIndex(nPage);
            m_bChangingTab = false;
        }
        return TRUE;
    }
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    // OnTabChanged runs inside this call and may move back. If page 0 is shown and refuses to
    // leave for page 2, the index is 0 again afterwards and the result is FALSE.
    m_pTabs->setCurrentIndex(nPage);
    return GetActiveIndex() == nPage;
}

int CPropertySheet::GetActiveIndex() const
{
    return m_pTabs->currentIndex();
}

void CPropertySheet::OnTabChanged(int nIndex)
{
    if (m_bChangingTab || m_nShownPage < 0 || nIndex == m_nShownPage)
        return;
    CPropertyPage* leaving = GetPage(m_nShownPage);
    if (leaving != nullptr && !leaving->OnKillActive()) {
        // The page stays: the tab change is undone.
        m_bChangingTab = true;
        m_pTabs->setCurrentIndex(m_nShownPage);
        m_bChangingTab = false;
        return;
    }
    CPropertyPage* page = GetPage(nIndex);
    if (page == nullptr)
        return;
    // The page must be initialised before OnSetActive reaches it; for a page already created this
    // does nothing.
    page->EnsureCreated();
    m_nShownPage = nIndex;
    page->OnSetActive();
}

BOOL CPropertySheet::OnInitDialog()
{
    // SetActivePage accepts any number before the sheet runs, so an unusable one turns into page 0
    // here.
    const int start = m_nStartPage >= 0 && m_nStartPage < GetPageCount() ? m_nStartPage : 0;
    if (!m_bCreateOnShow)
        for (CPropertyPage* page : m_pages)
            page->EnsureCreated();
    if (CPropertyPage* page = GetPage(start)) {
        m_bChangingTab = true;
        m_pTabs->setCurrentIndex(start);
        m_bChangingTab = false;
        page->EnsureCreated();
        m_nShownPage = start;
        page->OnSetActive();
    }
    return CDialog::OnInitDialog();
}

void CPropertySheet::OnOK()
{
    if (CPropertyPage* current = GetPage(m_nShownPage); current != nullptr && !current->OnKillActive())
        return;
    if (!m_bCreateOnShow)
        // Every page was initialised: every page is read, the first that fails is shown.
        for (int i = 0; i < GetPageCount(); ++i)
            if (i != m_nShownPage && !m_pages[static_cast<size_t>(i)]->OnKillActive()) {
                // The guard keeps this move from asking the page being left a second time.
                m_bChangingTab = true;
                m_pTabs->setCurrentIndex(i);
                m_bChangingTab = false;
                m_nShownPage = i;
                return;
            }
    // Pages never created hold no input and are skipped. A page that refuses keeps the sheet open,
    // and those before it have already applied.
    for (CPropertyPage* page : m_pages)
        if (page->IsCreated() && !page->OnApply())
            return;
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    for (CPropertyPage* page : m_pages)
        if (page->IsCreated())
            page->OnReset();
    EndDialog(IDCANCEL);
}
