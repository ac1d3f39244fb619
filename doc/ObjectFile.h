#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <memory>

class CPositNode;

// Reads an object file (".vcd") into a new object with the identity frame; null when the file
// does not read. No parse-error prompt is shown.
std::unique_ptr<CPositNode> LoadObjectFile(const QString& path);
// Writes the object as an object file, compressed when "ZipObjects" is set. With bRecentre (the
// object edited in object edit mode) a clone is written whose frame is folded into its content
// and whose bounds are centred on its origin; the object itself is left as it is. TRUE only
// when the file was written; no message is shown (callers show 207).
BOOL SaveObjectFile(const CPositNode* object, const QString& path, BOOL bRecentre);
