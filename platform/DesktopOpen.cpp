/*
 * Passes each request to one process-wide function that can be replaced, or to QDesktopServices
 * while that function is empty; the installer hands the old function back so a caller can restore
 * it.
 */
#include "platform/DesktopOpen.h"

#include <QtGui/QDesktopServices>

#include <utility>

namespace {

WebAddressOpener& CurrentWebAddressOpener()
{
    static WebAddressOpener opener;
    return opener;
}

} // namespace

WebAddressOpener SetWebAddressOpener(WebAddressOpener opener)
{
    WebAddressOpener previous = std::move(CurrentWebAddressOpener());
    CurrentWebAddressOpener() = std::move(opener);
    return previous;
}

bool OpenDesktopUrl(const QUrl& address)
{
    if (const WebAddressOpener& opener = CurrentWebAddressOpener())
        return opener(address);
    return QDesktopServices::openUrl(address);
}
