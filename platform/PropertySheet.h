#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

#include <vector>

class QTabWidget;

// One page of a property sheet: a dialog made from a template that lives inside the sheet's
// tabs. A page is initialised (OnInitDialog: its controls, then its data into them) the first
// time its tab is shown; the sheet's start page at once. Leaving the page runs OnKillActive,
// which reads and checks its controls; OK then applies every initialised page (OnApply), and
// Cancel resets them (OnReset).
class CPropertyPage : public CDialog {
public:
    CPropertyPage(UINT nIDTemplate, const QString& caption);

    const QString& GetCaption() const { return m_strCaption; }
    // Whether the page's OnInitDialog has run (its tab was shown).
    bool IsCreated() const { return m_bCreated; }
    // Runs OnInitDialog the first time only.
    void EnsureCreated();

    // The page becomes the shown one; TRUE lets it.
    virtual BOOL OnSetActive() { return TRUE; }
    // The page is left (another tab or OK): reads and checks its controls; FALSE keeps it.
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    // OK: writes the page's values back to their owners. By default OnOK.
    virtual BOOL OnApply()
    {
        OnOK();
        return TRUE;
    }
    // Cancel: the page's copies are dropped. By default nothing.
    virtual void OnReset() {}
    // Called when the sheet ends with OK, after the page's controls were read.
    virtual void OnOK() override {}

    // The page has changes that OK would apply.
    void SetModified(BOOL bChanged = TRUE) { m_bModified = bChanged != FALSE; }
    bool IsModified() const { return m_bModified; }

protected:
    // Return, Enter and Escape belong to the sheet (OK and Cancel), not to the page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_strCaption;
    bool m_bCreated = false;
    bool m_bModified = false;
};

// A tabbed dialog of pages with OK, Cancel and a Help button (disabled: there is no help
// content), without Apply. The tabs stand in one row, scrolled by arrows when they do not fit.
// The pages are built before DoModal and owned by the caller or by the sheet as Qt children;
// the sheet's id is the id tests find it by.
class CPropertySheet : public CDialog {
public:
    CPropertySheet(UINT nIDSheet, const QString& caption, QWidget* pParent = nullptr);
    ~CPropertySheet() override;
    // Stops following the tabs: a sheet whose pages are its members calls it in its destructor,
    // before they go.
    void ReleasePages();

    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    // The page shown first (before DoModal) or now. Leaving the current page may fail: the
    // page then stays and the answer is FALSE.
    BOOL SetActivePage(int nPage);
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    QTabWidget* GetTabControl() const { return m_pTabs; }
    // Pages are initialised the first time their tab is shown (before DoModal). By default
    // every page is initialised with the sheet and read on OK.
    void SetCreatePagesOnShow(bool bOnShow) { m_bCreateOnShow = bOnShow; }

    // Initialises the start page (or every page), then the sheet.
    BOOL OnInitDialog() override;
    // The current page is left (OnKillActive); when it stays, nothing else happens. Then every
    // initialised page is applied in tab order and the sheet ends with OK.
    void OnOK() override;
    // Every initialised page is reset, then the sheet ends with Cancel.
    void OnCancel() override;

private:
    void OnTabChanged(int nIndex);

    QTabWidget* m_pTabs;
    std::vector<CPropertyPage*> m_pages;
    int m_nStartPage = 0;
    int m_nShownPage = -1;   // the page whose tab was last accepted
    bool m_bChangingTab = false;
    bool m_bCreateOnShow = false;
};
