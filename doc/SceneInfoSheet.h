#pragma once

#include "doc/SceneSummary.h"
#include "platform/PropertySheet.h"

class CKvaDoc;
class QTreeWidget;

// The General page: the scene file's icon, name, location, size and times, the last saver and
// the total editing time. It only shows.
class CSceneGeneralPage : public CPropertyPage {
public:
    CSceneGeneralPage(CKvaDoc* document, const SceneSummary& summary);
    BOOL OnInitDialog() override;

    // "2,5KB (2560 bytes)": whole kilobytes, tenths, and bytes, in the C locale.
    static QString FormatFileSize(int64_t size);

private:
    CKvaDoc* m_pDocument;
    const SceneSummary& m_summary;
};

// The Summary page: title, author, company, version and comments, written into the scene's
// root on OK.
class CSceneSummaryPage : public CPropertyPage {
public:
    CSceneSummaryPage(CKvaDoc* document, SceneSummary& summary);
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CKvaDoc* m_pDocument;
    SceneSummary& m_summary;
};

// The Statistics page: the scene's statistics in a report list (control 1085).
class CSceneStatisticsPage : public CPropertyPage {
public:
    explicit CSceneStatisticsPage(CKvaDoc* document);
    BOOL OnInitDialog() override;

private:
    CKvaDoc* m_pDocument;
    QTreeWidget* m_pList;
};

// "Scene Info": the General, Summary and Statistics pages of the document's scene; it opens on
// Summary and has no Apply. The summary is parsed once, when the sheet is built.
class CSceneInfoSheet : public CPropertySheet {
public:
    explicit CSceneInfoSheet(CKvaDoc* document, QWidget* pParent = nullptr);

    const SceneSummary& GetSummary() const { return m_summary; }

private:
    SceneSummary m_summary;
};
