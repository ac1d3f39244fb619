#include "platform/PropertySheet.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

CPropertyPage::CPropertyPage(UINT nIDTemplate, const QString& caption)
    : CDialog(nIDTemplate, nullptr), m_strCaption(caption)
{
    // A page is a child area of its sheet, never a window of its own.
    setWindowFlags(Qt::Widget);
    setModal(false);
}

CPropertySheet::CPropertySheet(UINT nIDSheet, const QString& caption, QWidget* pParent)
    : CDialog(nIDSheet, pParent), m_pTabs(new QTabWidget(this))
{
    setWindowTitle(caption);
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
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    m_pages.push_back(pPage);
    m_pTabs->addTab(pPage, pPage->GetCaption());
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

void CPropertySheet::SetActivePage(int nPage)
{
    m_nStartPage = nPage;
    if (nPage >= 0 && nPage < GetPageCount())
        m_pTabs->setCurrentIndex(nPage);
}

int CPropertySheet::GetActiveIndex() const
{
    return m_pTabs->currentIndex();
}

BOOL CPropertySheet::OnInitDialog()
{
    for (CPropertyPage* page : m_pages)
        page->OnInitDialog();
    SetActivePage(m_nStartPage);
    return CDialog::OnInitDialog();
}

void CPropertySheet::OnOK()
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (!m_pages[static_cast<size_t>(i)]->UpdateData(TRUE)) {
            m_pTabs->setCurrentIndex(i);
            return;
        }
    for (CPropertyPage* page : m_pages)
        page->OnOK();
    EndDialog(IDOK);
}
