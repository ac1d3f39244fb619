/*
 * Swaps one environment variable for the object's lifetime, saving the old value before
 * overwriting it.
 */
#include "tests/support/gui/PrivateProfile.h"

#include <QtCore/QtGlobal>

CPrivateProfile::CPrivateProfile() : m_saved(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", m_folder.path().toUtf8());
}

CPrivateProfile::~CPrivateProfile()
{
    qputenv("XDG_CONFIG_HOME", m_saved);
}
