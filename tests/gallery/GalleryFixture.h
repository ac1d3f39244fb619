#pragma once

// The gallery tests' fixture: a private program folder (with nothing in it but the render
// plug-ins) and profile, an application object for the profile, the settings table loaded from
// that empty profile, and a test kind of gallery bar that records what the list tells it.

#include "gallery/GalleryBar.h"
#include "gallery/GalleryBox.h"
#include "platform/WinApp.h"
#include "platform/base/BinaryIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/PrivateProfile.h"
#include "tests/support/gui/ProgramFolder.h"

#include <QtCore/QString>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vireon::test {

// A kind with a 12-byte record per item, that records the changes and current items it is
// told about, and whose title fonts can be measured from a table. It lists its folder once
// without a worker thread unless a test asks for the worker (s_bWorker).
class CTestBar : public CGalleryBar {
public:
    explicit CTestBar(int nKind = kGalleryPictures) : CGalleryBar(nKind) {}
    ~CTestBar() override { ShutDown(); }

    void StartWorker() override
    {
        if (s_bWorker)
            CGalleryBar::StartWorker();
        else
            ListFolderOnce();
    }
    static inline bool s_bWorker = false;

    void ItemChanged(const QString& path) override { m_changed.push_back(path); }
    void SetCurrentItem(CGalleryItem* pItem) override { m_current.push_back(pItem); }
    QSize MeasureTitleFont(const QFont& font) const override
    {
        if (m_fontTable.empty())
            return CGalleryBar::MeasureTitleFont(font);
        const auto it = m_fontTable.find(font.pointSize());
        return it != m_fontTable.end() ? it->second : QSize(1000, 10);
    }

    std::vector<QString> m_changed;
    std::vector<CGalleryItem*> m_current;
    std::map<int, QSize> m_fontTable;  // point size to text size
};

class GalleryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CWinApp>();
        m_app->SetRegistryKey(QStringLiteral("Morvane"));
        LoadGallerySettings();
    }

    void TearDown() override
    {
        for (CGallerySettings& settings : g_GallerySettings)
            settings = CGallerySettings();
        for (CGallerySettings& settings : g_GallerySettings)
            settings.Bookmark.clear();
        g_bGalleryDriveNotReady = FALSE;
        m_app.reset();
    }

    QString Program() const { return QString::fromStdString(m_program.ProgramDir()); }
    QString Q(const std::filesystem::path& path) const { return QString::fromStdString(path.string()); }

    // A bar of the kind on the folder, with its window, shown at a fixed size.
    std::unique_ptr<CTestBar> LiveBar(int nKind, const QString& path, BOOL bSubfolders = FALSE)
    {
        g_GallerySettings[nKind].Path = path;
        g_GallerySettings[nKind].HasSubfolders = bSubfolders;
        auto bar = std::make_unique<CTestBar>(nKind);
        EXPECT_TRUE(bar->Create(nullptr, WS_CHILD | WS_VISIBLE, 39000 + 2 + nKind));
        bar->resize(400, 300);
        bar->show();
        QApplication::processEvents();
        return bar;
    }

    CPrivateProgramFolder m_program{CPrivateProgramFolder::Content::kEmpty};
    CPrivateProfile m_profile;
    CTempFolder m_temp{"gallery"};
    std::unique_ptr<CWinApp> m_app;
};

} // namespace vireon::test
