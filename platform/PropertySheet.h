#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

#include <vector>

class QTabWidget;

// One page of a property sheet: a dialog made from a template that lives inside the sheet's
// tabs. Its DoDataExchange moves its data as a dialog's does; OnOK runs when the sheet ends
// with OK, after every page's data was read.
class CPropertyPage : public CDialog {
public:
    CPropertyPage(UINT nIDTemplate, const QString& caption);

    const QString& GetCaption() const { return m_strCaption; }
    // Called when the sheet ends with OK, after the page's controls were read.
    virtual void OnOK() override {}

private:
    QString m_strCaption;
};

// A tabbed dialog of pages with OK, Cancel and a Help button (disabled: there is no help
// content), without Apply. The pages are built before DoModal and owned by the caller or by
// the sheet as Qt children; the sheet's id is the id tests find it by.
class CPropertySheet : public CDialog {
public:
    CPropertySheet(UINT nIDSheet, const QString& caption, QWidget* pParent = nullptr);

    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    // The page shown first (before DoModal) or now.
    void SetActivePage(int nPage);
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    QTabWidget* GetTabControl() const { return m_pTabs; }

    // Initialises every page (controls from data), then the sheet.
    BOOL OnInitDialog() override;
    // Reads every page; a page whose check fails is shown and the sheet stays open. Then each
    // page's OnOK runs and the sheet ends with OK.
    void OnOK() override;

private:
    QTabWidget* m_pTabs;
    std::vector<CPropertyPage*> m_pages;
    int m_nStartPage = 0;
};
