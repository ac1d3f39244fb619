#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

class CDC;
class QPrinter;

// The printing of a view: the print dialog chooses a printer (or a PDF file), the view prepares
// the job, then draws its pages one by one on a device context of the page's size. Printers and
// PDF files have no raster operations, so a page is drawn on a picture by the same drawing rules
// as the screen (the context is marked printing, and drawing code uses opaque forms) and the
// picture is put on the page.

// What the print dialog chose and what the view's preparation decided.
struct CPrintInfo {
    UINT nMinPage = 1;
    UINT nMaxPage = 1;
    UINT nCurPage = 1;
    // Printing without the dialog (a command-line print); views may refuse it.
    BOOL bDirect = FALSE;
    // The orientation the dialog chose.
    BOOL bLandscape = FALSE;
    // The printable area in device pixels.
    QSize deviceSize;
    QPrinter* pPrinter = nullptr;
};

// The answer of the print and page-setup dialogs: IDOK with the printer set up, or IDCANCEL. A
// responder (tests) answers instead of the real dialogs: it may set the printer up, for example
// to write a PDF file.
using PrintResponder = std::function<int(QPrinter& printer, bool bPageSetup)>;
// Installs a responder (empty: the real dialogs) and returns the previous one.
PrintResponder SetPrintResponder(PrintResponder responder);

// The application's printer: the one Print Setup chose, which the print dialog starts from.
QPrinter& GetAppPrinter();
// The page-setup dialog on the application's printer (File > Print Setup). TRUE on OK.
BOOL RunPageSetupDialog();
// The print dialog for the job: FALSE (nothing printed) on Cancel.
BOOL DoPreparePrinting(CPrintInfo* pInfo);

// What a view implements to be printed.
class CPrintable {
public:
    virtual ~CPrintable() = default;
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo) = 0;
    virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo) = 0;
    virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
};

// The print command (57607) of a view: OnPreparePrinting, then OnBeginPrinting, OnPrint for
// each page up to the maximum, OnEndPrinting. Answers whether anything was printed.
BOOL RunFilePrint(CPrintable* pView, BOOL bDirect = FALSE);
