/*
 * Prints a view page by page through one printer shared by the whole application. RunFilePrint
 * asks the view to prepare the job, which must leave a printer and a page size in the CPrintInfo,
 * as DoPreparePrinting does. Each page is then drawn on a single reused picture, and the picture
 * is stretched onto the printer's page. An installed responder answers in place of both dialogs
 * and gets the same printer to set up.
 */
#include "platform/Print.h"

#include "platform/DC.h"

#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <memory>

namespace {

PrintResponder& Responder()
{
    static PrintResponder responder;
    return responder;
}

// A page picture larger than this on its long side is drawn at a smaller scale and stretched
// onto the page: a 1200-dpi page would otherwise take more than half a gigabyte.
constexpr int kLargestPagePicture = 4200;

} // namespace

PrintResponder SetPrintResponder(PrintResponder responder)
{
    PrintResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}

QPrinter& GetAppPrinter()
{
    // Made on the first call and kept, so what one dialog sets on the printer is still there for
    // the next.
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

BOOL RunPageSetupDialog()
{
    QPrinter& printer = GetAppPrinter();
    if (Responder())
        return Responder()(printer, true) == IDOK ? TRUE : FALSE;
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? TRUE : FALSE;
}

BOOL DoPreparePrinting(CPrintInfo* pInfo)
{
    QPrinter& printer = GetAppPrinter();
    // Each job starts on the chosen printer; a PDF file named by the last job is not reused.
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    int result = IDCANCEL;
    if (Responder()) {
        result = Responder()(printer, false);
    } else {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setMinMax(static_cast<int>(pInfo->nMinPage), static_cast<int>(pInfo->nMaxPage));
        result = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    if (result != IDOK)
        return FALSE;
    // The job is filled in only after OK; on Cancel pPrinter keeps its null, which RunFilePrint
    // takes as nothing to print.
    pInfo->pPrinter = &printer;
    pInfo->bLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape ? TRUE : FALSE;
    pInfo->deviceSize = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    return TRUE;
}

BOOL RunFilePrint(CPrintable* pView, BOOL bDirect)
{
    if (pView == nullptr)
        return FALSE;
    CPrintInfo info;
    info.bDirect = bDirect;
    if (!pView->OnPreparePrinting(&info) || info.pPrinter == nullptr || info.deviceSize.isEmpty())
        return FALSE;
    const QSize device = info.deviceSize;
    // The scale never exceeds 1, so small pages keep their size. A device page of 6000 x 8400
    // gives 4200 / 8400 = 0.5 and a picture of 3000 x 4200.
    const double scale = std::min(1.0, static_cast<double>(kLargestPagePicture) / std::max(device.width(), device.height()));
    const QSize pictureSize(std::max(1, static_cast<int>(device.width() * scale)),
                            std::max(1, static_cast<int>(device.height() * scale)));
    QPainter painter;
    if (!painter.begin(info.pPrinter))
        return FALSE;
    // The view lays out its pages in picture pixels from here on; the real page size stays in
    // device for the final stretch.
    info.deviceSize = pictureSize;
    QImage page(pictureSize, QImage::Format_RGB32);
    BOOL printed = FALSE;
    {
        page.fill(0xFFFFFFFFu);
        CDC dc(page, TRUE);
        pView->OnBeginPrinting(&dc, &info);
    }
    for (UINT n = info.nMinPage; n <= info.nMaxPage; ++n) {
        info.nCurPage = n;
        page.fill(0xFFFFFFFFu);
        {
            CDC dc(page, TRUE);
            pView->OnPrint(&dc, &info);
        }
        // The painter starts on the first page, so a new one is begun only before the later ones:
        // pages 1 to 3 take two calls.
        if (n > info.nMinPage)
            info.pPrinter->newPage();
        painter.drawImage(QRect(QPoint(0, 0), device), page);
        printed = TRUE;
    }
    {
        CDC dc(page, TRUE);
        pView->OnEndPrinting(&dc, &info);
    }
    painter.end();
    return printed;
}
