#pragma once

// The real program with its Shapes gallery pointed, through the test's profile, at a folder of
// its own with the categories "Basic" and "User", and a scene of one room ("Tower") open and
// current.

#include "tests/app/ShellFixture.h"

#include "doc/KvaDoc.h"
#include "doc/ShapeGallery.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "model/ShapeRecording.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>

#include <filesystem>

namespace vireon::test {

class ShapeGalleryTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A category shows while its folder holds a shape.
        std::filesystem::create_directories(Path("Shapes/Basic"));
        std::filesystem::create_directories(Path("Shapes/User"));
        ASSERT_EQ(CShapeDescription::GetCube()->Write(Path("Shapes/Basic/Cube.ctd").string(), false), 1);
        ASSERT_EQ(CShapeDescription::GetCube()->Write(Path("Shapes/User/Block.ctd").string(), false), 1);
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Shapes Gallery/Path"), ShapesFolder());
            ini.setValue(QStringLiteral("Shapes Gallery/HasSubfolders"), QStringLiteral("1"));
            ini.setValue(QStringLiteral("Shapes Gallery/DefShapeDir"), QStringLiteral("User"));
            ini.setValue(QStringLiteral("Shapes Gallery/NextShapeNumber"), QStringLiteral("1"));
        }
        WriteScene("tower.wrl");
        ASSERT_TRUE(Start({QPath("tower.wrl")}));
        ASSERT_TRUE(WaitFor([this] { return Bar() != nullptr && Bar()->HasTabs() && Bar()->m_wndTabs.GetItemCount() == 2; }))
            << "the Shapes gallery did not list its two categories";
        ASSERT_NE(Room(), nullptr);
        Doc()->SetCurrentNode(Room());
    }
    void TearDown() override
    {
        CancelShapeRecording();
        ShellTest::TearDown();
    }

    QString ShapesFolder() const { return QPath("Shapes"); }
    CKvaDoc* Doc() const { return m_app->Doc(); }
    CGalleryBar* Bar() const { return g_GallerySettings[kGalleryShapes].Bar; }
    CPositNode* Room() const { return FindPositByName(Doc()->GetSceneRoot(), nullptr, "Tower"); }

    // Adds (extract 0) or extracts a box of the given size at o to the room, as the plan's
    // Add Shape does; with a texture name it is spread over the box.
    int ApplyBox(const CVector3& size, const CVector3& o, int extract, const std::string& texture = {},
                 CShapeDescription* shape = CShapeDescription::GetCube())
    {
        ShapeApplyOptions options;
        options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
        if (!texture.empty()) {
            options.flags |= ShapeApplyOptions::kTexture;
            options.textureName = texture;
        }
        CFrame frame = kIdentityFrame;
        frame.O = o;
        std::lock_guard lock(Room()->GetLock());
        return shape->ApplyToNode(Room(), size, frame, options, extract);
    }
};

} // namespace vireon::test
