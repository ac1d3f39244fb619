// Scenes built in code and rendered through a render context of our real plug-in, with the
// expectations the tests compute from the projection formula.
#pragma once

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/dib/DibFormat.h"
#include "tests/view3d/KitFolder.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderMesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

CFace* AddFaceTo(CFacesetNode& node, const std::vector<CVector3>& outer, CColorRGB color,
                 const std::vector<std::vector<CVector3>>& holes = {});
// An axis-aligned rectangle at height z, counter-clockwise seen from +z.
CFace* AddRectangle(CFacesetNode& node, double x0, double y0, double x1, double y1, double z, CColorRGB color);
void SetMapping(CFace& face, const TextureMapping& mapping);

// A picture's texels as 0xRRGGBB, row 0 the bottom row, and its 24-bit image.
struct CPictureBits {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;

    CPictureBits(int w, int h, std::function<uint32_t(int x, int y)> texel);
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Plays the texture loader for the meshes: a plug-in image source per handle, registered with a
// callback that counts requests; images are handed over under the kit's render lock.
class CStandInLoader {
public:
    struct CEntry {
        CPluginImageSource* source = nullptr;
        int requests = 0;
        int lastDepth = 0;
        bool answered = false;
    };

    CStandInLoader();
    ~CStandInLoader();

    // A handle of its own (never given to the texture cache).
    TextureHandle NewHandle();
    CEntry& Entry(TextureHandle handle) { return m_entries[handle]; }
    void SetImage(CRenderKit& kit, TextureHandle handle, const CPictureBits& picture);
    // The first handle's source shows the second's picture; then the stand-in lets go of the
    // first source, as the loader does right after sharing.
    void ShareAndRelease(CRenderKit& kit, TextureHandle sharer, TextureHandle owner);
    void ReleaseAll(CRenderKit& kit);

private:
    static CPluginImageSource* ImageSource(TextureHandle handle, CRenderKit& kit);
    static bool IsWaiting(TextureHandle handle);
    static void Callback(void* entry, int depth);
    static CStandInLoader* s_current;

    std::map<TextureHandle, CEntry> m_entries;
    std::vector<std::unique_ptr<char>> m_handles;
};

// Hands the face its texture handle without the texture cache, and takes it back.
void GiveTexture(CFace& face, TextureHandle handle);
void TakeTexture(CFace& face);

// The real plug-in, and a context of it.
class RealSceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A context of w x h, field of view 0.75, front clip 0.4, no light, black background.
    std::unique_ptr<CRenderContext> MakeContext(int width, int height);
    CFrameBits Render(CRenderContext& context, CSceneNode& root, const CFrame& camera, int depth = 32,
                      bool* complete = nullptr);

    CKitFolder m_folder;
    CRenderKit* m_kit = nullptr;
};

// 0xRRGGBB of a 32-bit frame's pixel, rows from the top.
uint32_t PixelOf(const CFrameBits& frame, int x, int yFromTop);

// The ray through pixel centre (x, y) of a w x h view with field of view f, in camera coordinates.
CVector3 PixelRay(int width, int height, float fieldOfView, double x, double y);

// Writes the frame as a PNG under the build tree's test-artifacts folder and prints its path.
void WriteArtifact(const CFrameBits& frame, const std::string& name);
