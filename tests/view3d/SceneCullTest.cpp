// The scene walk leaves out objects whose meshes lie wholly outside the view: random scenes and
// cameras through our plug-in, the walk's frame against the context's own walk (which draws
// every mesh), pixel for pixel.
#include "tests/view3d/SceneTestKit.h"
#include "view3d/SceneRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// An outward box of the size at the origin corner.
void AddBox(CFacesetNode& faces, const CVector3& size, CColorRGB color)
{
    const double w = size.x, h = size.y, d = size.z;
    const CVector3 p[8] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}, {0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (int q = 0; q < 6; ++q) {
        const CColorRGB shade{uint8_t(color.r + 9 * q), color.g, uint8_t(color.b + 5 * q)};
        AddFaceTo(faces, {p[quads[q][0]], p[quads[q][1]], p[quads[q][2]], p[quads[q][3]]}, shade);
    }
}

struct CRandomScene {
    std::mt19937 random;
    std::uniform_real_distribution<double> unit{-1.0, 1.0};
    CRootNode root;

    explicit CRandomScene(unsigned seed) : random(seed) {}

    double Uniform(double low, double high) { return low + (high - low) * (0.5 + 0.5 * unit(random)); }
    CColorRGB Color() { return CColorRGB{uint8_t(random() % 200), uint8_t(random() % 256), uint8_t(random() % 200)}; }

    CFrame RandomTurn()
    {
        CVector3 axis{unit(random), unit(random), unit(random)};
        if (Length(axis) < 1e-3)
            axis = kUnitY;
        return RotateAboutAxis(axis / Length(axis), 3.2 * unit(random));
    }

    // A posit at the frame under the parent, holding a box or a fan of triangles.
    CPositNode* AddObject(CGroupNode& parent, const CFrame& frame, double size)
    {
        auto posit = std::make_unique<CPositNode>();
        posit->SetFrame(frame);
        auto faces = std::make_unique<CFacesetNode>();
        if (random() % 3 != 0) {
            AddBox(*faces, CVector3{size * Uniform(0.2, 1), size * Uniform(0.2, 1), size * Uniform(0.2, 1)}, Color());
        } else {
            for (int i = 0; i < 4; ++i) {
                const CVector3 a{size * unit(random), size * unit(random), size * unit(random)};
                const CVector3 b{size * unit(random), size * unit(random), size * unit(random)};
                AddFaceTo(*faces, {kZeroVector, a, b}, Color());
                AddFaceTo(*faces, {kZeroVector, b, a}, Color());
            }
        }
        AppendChildUnrecorded(*posit, std::move(faces));
        CPositNode* raw = posit.get();
        AppendChildUnrecorded(parent, std::move(posit));
        return raw;
    }

    // A turned, unevenly scaled placement anywhere around the camera.
    CFrame Placement(const CVector3& origin)
    {
        CFrame frame = RandomTurn();
        frame.X = frame.X * Uniform(0.3, 2.5);
        frame.Y = frame.Y * Uniform(0.3, 2.5);
        frame.Z = frame.Z * Uniform(0.3, 2.5);
        frame.O = origin;
        return frame;
    }
};

class SceneCullTest : public RealSceneTest {};

} // namespace

TEST_F(SceneCullTest, TheWalkDrawsExactlyWhatEveryMeshDrawnGives)
{
    const int sizes[][2] = {{320, 240}, {800, 600}, {101, 77}};
    int outsideMeshes = 0;
    int shownPixels = 0;
    for (unsigned trial = 0; trial < 24; ++trial) {
        CRandomScene scene(1000 + trial);
        const int width = sizes[trial % 3][0], height = sizes[trial % 3][1];
        const float fieldOfView = trial % 4 == 3 ? 1.6f : 0.75f;
        CFrame camera = scene.RandomTurn();
        camera.O = CVector3{scene.Uniform(-20, 20), scene.Uniform(-2, 4), scene.Uniform(-20, 20)};
        // Objects anywhere, some of them nested in others.
        for (int i = 0; i < 60; ++i) {
            const CVector3 origin = camera.O + CVector3{40 * scene.unit(scene.random), 6 * scene.unit(scene.random),
                                                        40 * scene.unit(scene.random)};
            CPositNode* object = scene.AddObject(scene.root, scene.Placement(origin), scene.Uniform(0.2, 3));
            if (i % 7 == 0)
                scene.AddObject(*object, scene.Placement(CVector3{scene.unit(scene.random), 0, 2}), 1.0);
        }
        // Squares of two pixels facing the eye just beside each edge of the view, a little
        // inside or a little outside it, and just behind or in front of the front clip: the
        // walk tells their spheres by these planes, and a square a fraction of a pixel inside
        // still covers pixel centres.
        const double hf = height / double(fieldOfView);
        for (int i = 0; i < 120; ++i) {
            const bool nearClip = i % 6 == 5;
            const double s = nearClip ? scene.Uniform(0.38, 0.42) : scene.Uniform(1, 30);
            const double beyond = scene.Uniform(-3, 5); // pixels from the square's inner side to the edge
            double u = scene.Uniform(-0.4, 0.4) * width, v = scene.Uniform(-0.4, 0.4) * height;
            switch (nearClip ? 4 : i % 4) {
            case 0: u = -width / 2 - beyond - 1; break;
            case 1: u = width / 2 + beyond + 1; break;
            case 2: v = -height / 2 - beyond - 1; break;
            case 3: v = height / 2 + beyond + 1; break;
            default: break;
            }
            // The square's centre in camera coordinates; its frame has the camera's axes,
            // stretched, so that its points are given in that frame's own units.
            const double stretch = scene.Uniform(0.5, 3);
            CFrame frame = camera;
            frame.O = TransformPoint(CVector3{u * s / hf, -v * s / hf, -s}, camera);
            frame.X = camera.X * stretch;
            frame.Y = camera.Y * stretch;
            frame.Z = camera.Z * stretch;
            const double half = s / hf / stretch;
            auto posit = std::make_unique<CPositNode>();
            posit->SetFrame(frame);
            auto faces = std::make_unique<CFacesetNode>();
            AddFaceTo(*faces, {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}, scene.Color());
            AppendChildUnrecorded(*posit, std::move(faces));
            AppendChildUnrecorded(scene.root, std::move(posit));
        }

        std::unique_ptr<CRenderContext> context = MakeContext(width, height);
        context->SetFieldOfView(fieldOfView);
        const float light[3] = {0.2f, 0.8f, 0.6f};
        context->SetLight(light, trial % 2 == 0);
        CSceneRenderer renderer(context.get());
        renderer.UpdateRenderMeshes(&scene.root, *m_kit);

        const CFrameBits every = Render(*context, scene.root, camera);
        ASSERT_EQ(every.bitsPerPixel, 32);
        std::vector<uint8_t> expected(size_t(every.pitch) * size_t(every.height));
        std::memcpy(expected.data(), every.bits, expected.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                shownPixels += PixelOf(every, x, y) != 0 ? 1 : 0;

        context->SetCamera(ToFrameF(camera));
        context->BeginFrame();
        ASSERT_TRUE(renderer.RenderNode(scene.root));
        context->EndFrame(32);
        CFrameBits walked;
        ASSERT_TRUE(context->GetFrameBits(walked));
        ASSERT_EQ(walked.pitch, every.pitch);
        ASSERT_EQ(walked.height, every.height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(PixelOf(walked, x, y), PixelOf(CFrameBits{expected.data(), every.pitch, width, height, 32}, x, y))
                    << "trial " << trial << " at " << x << ", " << y;

        for (CSceneNode* child : scene.root.GetChildren()) {
            const auto& posit = static_cast<CPositNode&>(*child);
            for (const CSceneNode* inner : posit.GetChildren())
                if (inner->GetType() == kNodeFaceset) {
                    const auto* mesh = static_cast<const CRenderMesh*>(inner->GetRenderData());
                    ASSERT_NE(mesh, nullptr);
                    outsideMeshes += mesh->IsOutsideView(*context, posit.GetTransform()) ? 1 : 0;
                }
        }
    }
    // The scenes show something and leave many objects out.
    EXPECT_GT(shownPixels, 10000);
    EXPECT_GT(outsideMeshes, 1000);
}
