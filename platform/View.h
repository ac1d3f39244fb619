#pragma once

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

#include <QtWidgets/QWidget>

class CDocument;

// A window that shows a document. It receives the document's change hints through OnUpdate and
// takes commands through its own table first, then through the document's.
class CView : public QWidget, public CCmdTarget {
public:
    explicit CView(QWidget* parent = nullptr);
    // Leaves the document's view list.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Called once the document has its content; the default is OnUpdate(null, 0, null).
    virtual void OnInitialUpdate();
    // A change announced by the document (pSender is the view that made it, or null). The
    // default repaints the view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, void* pHint);
    // The document is about to close and go: a view whose threads read the document stops
    // them here. The default does nothing.
    virtual void OnDocumentClosing() {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
