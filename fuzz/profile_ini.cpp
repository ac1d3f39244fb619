// Arbitrary bytes as the profile's INI file: every value kind is read through the profile
// functions, then a value is written back and the file synced. The same bytes are then the
// application's profile while the gallery settings load, and the records must come out within
// their ranges.

#include "gallery/GallerySettings.h"
#include "platform/Profile.h"
#include "platform/WinApp.h"
#include "view3d/WorldView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static unsigned long serial = 0;
    // A new name per input, so that no cached parse of an earlier input is reused.
    const QString path = folder.path() + QStringLiteral("/Vireon%1.ini").arg(++serial);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    {
        CProfile profile(path);
        QStringList keys = QSettings(path, QSettings::IniFormat).allKeys();
        keys << QStringLiteral("General/UndoSize") << QStringLiteral("Layouts/Layout0") << QStringLiteral("3D View/Texture Mode");
        for (const QString& key : keys) {
            const qsizetype slash = key.indexOf(QLatin1Char('/'));
            const QByteArray section = slash < 0 ? QByteArray("General") : key.left(slash).toUtf8();
            const QByteArray entry = (slash < 0 ? key : key.mid(slash + 1)).toUtf8();
            profile.GetProfileInt(section.constData(), entry.constData(), 7);
            profile.GetProfileString(section.constData(), entry.constData(), QStringLiteral("default"));
            QByteArray binary;
            profile.GetProfileBinary(section.constData(), entry.constData(), binary);
        }
        // The 3D view's settings always end in range, whatever the file holds.
        CWorldView::LoadSettingsFrom(profile);
        if (!(std::isfinite(CWorldView::s_dPictureXppm) && CWorldView::s_dPictureXppm > 0.0 &&
              std::isfinite(CWorldView::s_dPictureYppm) && CWorldView::s_dPictureYppm > 0.0))
            __builtin_trap();
        profile.WriteProfileInt("General", "UndoSize", 25);
        profile.WriteProfileString("Layouts", nullptr, static_cast<const char*>(nullptr));
        profile.Sync();
    }
    QFile::remove(path);

    // The gallery settings over the same bytes.
    static CWinApp app(QStringLiteral("Vireon"));
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    app.SetRegistryKey(QStringLiteral("Gallery%1").arg(serial));
    const QString profilePath = app.GetProfileFilePath();
    QDir().mkpath(QFileInfo(profilePath).absolutePath());
    {
        QFile file(profilePath);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    app.OpenProfile();
    LoadGallerySettings();
    app.CloseProfile();
    for (const CGallerySettings& settings : g_GallerySettings) {
        const bool sizes = settings.PreviewWidth >= kMinPreviewSize && settings.PreviewWidth <= kMaxPreviewSize
                        && settings.PreviewHeight >= kMinPreviewSize && settings.PreviewHeight <= kMaxPreviewSize;
        const bool flags = (settings.HasSubfolders | settings.EnableAnimation | settings.EnableFastLoad
                            | settings.EnableTooltips | settings.ShowTitles) <= 1;
        if (!sizes || !flags || settings.SortBy < 0 || settings.SortBy > 2)
            std::abort();
    }
    QFile::remove(profilePath);
    return 0;
}
