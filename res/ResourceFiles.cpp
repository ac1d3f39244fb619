#include "res/ResourceFiles.h"

#include <QtCore/QDir>

void InitResourceData()
{
    // The data is registered by a static initialiser of the resource object library; this
    // reference keeps the linker from dropping this library when nothing else names it.
    static const bool present = QDir(":/res").exists();
    (void)present;
}
