#pragma once

#include <QtCore/QUrl>

#include <functional>

// Opens a web address or a local file or folder (QUrl::fromLocalFile) on the desktop with its
// default program; tests put a recorder in its place. Returns the one installed before (null:
// QDesktopServices).
using WebAddressOpener = std::function<bool(const QUrl&)>;
WebAddressOpener SetWebAddressOpener(WebAddressOpener opener);
bool OpenDesktopUrl(const QUrl& address);
