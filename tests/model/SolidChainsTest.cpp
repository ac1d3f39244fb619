// The solid operation in near-touching cases and over chains of edits: every application that
// succeeds leaves closed, outward face sets enclosing the exact volume (an independent arbiter
// computes it), and one that refuses leaves the scene as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "tests/model/ShapeSamples.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidArbiter.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

ShapeApplyOptions ChainOptions()
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    options.light = CVector3(0, -1, 0.5);
    return options;
}

struct Placement {
    bool extract = false;
    CVector3 scale;
    CFrame frame;
};

std::string Describe(const Placement& p)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s scale (%.17g, %.17g, %.17g) O (%.17g, %.17g, %.17g) X (%.17g, %.17g, %.17g) "
                  "Y (%.17g, %.17g, %.17g) Z (%.17g, %.17g, %.17g)",
                  p.extract ? "extract" : "add", p.scale.x, p.scale.y, p.scale.z, p.frame.O.x, p.frame.O.y,
                  p.frame.O.z, p.frame.X.x, p.frame.X.y, p.frame.X.z, p.frame.Y.x, p.frame.Y.y, p.frame.Y.z,
                  p.frame.Z.x, p.frame.Z.y, p.frame.Z.z);
    return text;
}

// The box A = [0, 2]^3 as one face set under a live root, and the chain that starts from it.
class Chain {
public:
    Chain()
    {
        Link(m_root.get(), MakeBoxFaceset({0, 0, 0}, {2, 2, 2}));
        m_root->SetLive(1);
        m_steps.push_back({ConvexBox({0, 0, 0}, {2, 2, 2}), true});
    }

    // Applies the shape; returns the operation's answer after checking the result: closed,
    // outward and with the chain's exact volume on success, the scene unchanged on refusal.
    int Apply(CShapeDescription& shape, const Placement& p)
    {
        const CSceneSnapshot before = TakeSnapshot(*m_root);
        const int32_t steps = m_globals.Undo().GetUndoCount();
        const int result = shape.ApplyToNode(m_root.get(), p.scale, p.frame, ChainOptions(), p.extract ? 1 : 0);
        const bool unchanged = TakeSnapshot(*m_root) == before;
        if (result != 1) {
            EXPECT_TRUE(unchanged) << "a refused application changed the scene";
            EXPECT_EQ(m_globals.Undo().GetUndoCount(), steps);
            return result;
        }
        // One undo step for a change, none for an application that changes nothing.
        EXPECT_EQ(m_globals.Undo().GetUndoCount(), steps + (unchanged ? 0 : 1));
        m_steps.push_back({ConvexFromPart(shape.m_parts[0], p.scale, p.frame), !p.extract});
        for (CFacesetNode* faceset : CollectFacesets(m_root.get())) {
            EXPECT_TRUE(IsClosedSolid(*faceset));
            EXPECT_GT(EnclosedVolume(*faceset), 0);
        }
        const double exact = ChainVolume(m_steps);
        EXPECT_NEAR(SceneVolume(m_root.get()), exact, 1e-6 * std::max(1.0, exact));
        return result;
    }

    CRootNode* Root() { return m_root.get(); }

private:
    CScopedModelGlobals m_globals;
    std::unique_ptr<CRootNode> m_root = MakeLiveRoot();
    std::vector<ChainStep> m_steps;
};

CFrame FrameOf(const CVector3& o, const CVector3& x, const CVector3& y, const CVector3& z)
{
    return CFrame(o, x, y, z);
}

// The unit cube turned so that its body diagonal points along -x, its centre at
// (sqrt(3)/2 - depth, 1, 1): its corner pokes through A's side x = 0 by depth.
CFrame CornerPokeFrame(double depth)
{
    const CFrame r = RotateAboutAxis(Normalize(CVector3(0, -1, 1)), std::acos(-1 / std::sqrt(3.0)));
    const CVector3 centre(std::sqrt(3.0) / 2 - depth, 1, 1);
    CFrame frame = r;
    frame.O = centre - TransformVector(CVector3(0.5, 0.5, 0.5), r);
    return frame;
}

struct CornerCase {
    double depth;
    bool extract;
};

class CornerPokeTest : public ::testing::TestWithParam<CornerCase> {};

} // namespace

TEST(CornerPokeFrameTest, TheTipPokesOutByTheDepth)
{
    const CFrame frame = CornerPokeFrame(0.25);
    EXPECT_NEAR(TransformPoint(CVector3(1, 1, 1), frame).x, -0.25, 1e-12);
    EXPECT_NEAR(TransformPoint(CVector3(0, 0, 0), frame).x, std::sqrt(3.0) - 0.25, 1e-12);
}

TEST_P(CornerPokeTest, EndsClosedWithTheExactVolume)
{
    const CornerCase c = GetParam();
    Chain chain;
    const int result = chain.Apply(*CShapeDescription::GetCube(), {c.extract, {1, 1, 1}, CornerPokeFrame(c.depth)});
    EXPECT_EQ(result, 1);
}

INSTANTIATE_TEST_SUITE_P(Depths, CornerPokeTest,
                         ::testing::ValuesIn([] {
                             std::vector<CornerCase> cases;
                             for (double d : {0.1, 0.01, 0.003, 0.001, 3e-4, 1e-4, 3e-5, 1e-5, 7e-6, 4e-6, 1e-6, 0.0})
                                 for (bool extract : {false, true})
                                     cases.push_back({d, extract});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<CornerCase>& info) {
                             char name[64];
                             std::snprintf(name, sizeof name, "%s_%g", info.param.extract ? "Extract" : "Add",
                                           info.param.depth);
                             std::string s = name;
                             for (char& ch : s)
                                 if (ch == '.' || ch == '-')
                                     ch = '_';
                             return s;
                         });

TEST(SolidChainsTest, TurnedBoxesOneAfterAnother)
{
    // Chains that once left open surfaces: the second application of each.
    struct Chained {
        const char* name;
        Placement steps[2];
        double exactVolume;  // the exact peer's volume of the result, or 0 for the arbiter's alone
    };
    const Chained chains[] = {
        {"two added",
         {{false,
           {1.6764356581235291, 1.7956516884914762, 0.73510038981450621},
           FrameOf({0.36487575541454809, 0.32411350317390397, 0.77008005379540323},
                   {0.24677629064382789, -0.05433668395752439, 0.96754792499006115},
                   {0.90608285364941965, 0.36702708383760935, -0.21048748668789091},
                   {-0.34367910134105845, 0.92862190610934903, 0.13980711997334683})},
          {false,
           {0.98156986423135029, 1.3648562780082429, 0.75717530731610705},
           FrameOf({0.023226844878231345, 0.0495181272659172, 1.3388374761102835},
                   {0.67843993404463865, 0.25736035057793094, 0.6881023948831384},
                   {0.65163656132397441, 0.22170628549873367, -0.72540755090929399},
                   {-0.33924776762621772, 0.9405381294348244, -0.01729101616069275})}},
         8.478432088},
        {"carved, then added",
         {{true,
           {0.58211217516603486, 1.1108207811780009, 1.4362589342089542},
           FrameOf({1.2451032665899788, 1.2379230875888709, 0.38185265535431079},
                   {-0.25152408849866625, -0.96762142736541523, -0.021080944196868179},
                   {0.029866201907226886, -0.029530569012810925, 0.99911758841360421},
                   {-0.96739011928412411, 0.25067253299293879, 0.036326826373248911})},
          {false,
           {0.44114050006993194, 0.59270325603831431, 0.95418650422688589},
           FrameOf({1.4279643265197552, 0.40674519165760847, 0.0068150428904083515},
                   {0.13843302416437719, 0.74457084369589754, -0.65303181893280227},
                   {-0.66082496720153694, 0.56057339383774218, 0.49906696228494546},
                   {0.73766297219244537, 0.36245238147819497, 0.56963287353960934})}},
         0},
    };
    for (const Chained& c : chains) {
        SCOPED_TRACE(c.name);
        Chain chain;
        for (const Placement& step : c.steps)
            EXPECT_EQ(chain.Apply(*CShapeDescription::GetCube(), step), 1);
        if (c.exactVolume > 0) {
            EXPECT_NEAR(SceneVolume(chain.Root()), c.exactVolume, 1e-8);
        }
    }
}

namespace {

// A convex prism of n sides about the origin, radius 0.5, 1 high (y from 0 to 1), its outline
// turned by a random angle: the prism maker takes the outline clockwise seen from above.
ShapePtr RandomPrism(std::mt19937_64& random)
{
    std::uniform_int_distribution<int> sides(3, 8);
    std::uniform_real_distribution<double> turn(0, 2 * M_PI);
    const int n = sides(random);
    const double start = turn(random);
    std::vector<CPoint2D> outline;
    for (int k = 0; k < n; ++k) {
        const double a = start - 2 * M_PI * k / n;
        outline.push_back({0.5 * std::cos(a), 0.5 * std::sin(a)});
    }
    ShapePtr prism = MakeShape();
    EXPECT_EQ(prism->BuildSolidPrism(outline.data(), n, 1), 1);
    return prism;
}

// A random turned placement of a unit-sized tool near A.
Placement RandomPlacement(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> size(0.3, 1.8);
    std::uniform_real_distribution<double> around(-0.3, 2.3);
    // A uniformly random rotation from a random unit quaternion.
    const double u1 = unit(random), u2 = unit(random), u3 = unit(random);
    const double qx = std::sqrt(1 - u1) * std::sin(2 * M_PI * u2), qy = std::sqrt(1 - u1) * std::cos(2 * M_PI * u2);
    const double qz = std::sqrt(u1) * std::sin(2 * M_PI * u3), qw = std::sqrt(u1) * std::cos(2 * M_PI * u3);
    CFrame frame;
    frame.X = CVector3(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw));
    frame.Y = CVector3(2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw));
    frame.Z = CVector3(2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy));
    Placement p;
    p.extract = unit(random) < 0.5;
    p.scale = CVector3(size(random), size(random), size(random));
    // The tool's middle lands around A; its own middle is near (0.5, 0.5, 0.5) for a cube and
    // (0, 0.5, 0) for a prism, close enough for placing it at random.
    frame.O = CVector3(around(random), around(random), around(random)) -
              TransformVector(CVector3(0.5 * p.scale.x, 0.5 * p.scale.y, 0.5 * p.scale.z), frame);
    p.frame = frame;
    return p;
}

// Moves the placed tool along one axis so that its extreme point on that axis lies at a
// hair's depth through one of A's sides (or just short of it): a vertex, an edge or a face of
// the tool nearly touching the side, as a tool placed against a wall by hand lands.
double NearTouching(CShapeDescription& tool, Placement& p, std::mt19937_64& random)
{
    static const double kDepths[] = {-1e-5, -1e-6, 0, 1e-7, 1e-6, 4e-6, 7e-6, 1e-5, 3e-5, 1e-4, 1e-3};
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> depth(0, static_cast<int>(std::size(kDepths)) - 1);
    const int side = pick(random);
    const int axis = side / 2;
    const bool high = side % 2 != 0;
    const double d = kDepths[depth(random)];
    const ConvexSolid placed = ConvexFromPart(tool.m_parts[0], p.scale, p.frame);
    auto coord = [&](const CVector3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    // The tool lies inside A's slab on this axis and its extreme pokes out of side 0 or 2.
    const double shift = high ? 2 + d - coord(placed.max) : -d - coord(placed.min);
    CVector3 move(0, 0, 0);
    (axis == 0 ? move.x : axis == 1 ? move.y : move.z) = shift;
    p.frame.O += move;
    return d;
}

// The depth up to which a near-touching application may be refused: the plane tolerance of
// the operation, within which a tool vertex counts as lying in a scene face's plane.
constexpr double kRefusableDepth = 5e-6;

// Random chains of turned boxes and prisms, each application checked as it is made. A failure
// names the seed and every placement of its chain to 17 digits, so the chain can be replayed
// as a fixed test. With nearTouching every other tool is moved to nearly touch a side of A.
void RunRandomChains(int chains, bool nearTouching)
{
    for (int seed = 1; seed <= chains; ++seed) {
        std::mt19937_64 random(static_cast<uint64_t>(seed));
        std::uniform_int_distribution<int> length(3, 6);
        std::uniform_real_distribution<double> unit(0, 1);
        const int steps = length(random);
        Chain chain;
        std::string log = "seed " + std::to_string(seed) + ":";
        bool withinTolerance = false;
        for (int step = 0; step < steps; ++step) {
            const bool prism = unit(random) < 0.4;
            ShapePtr shape = prism ? RandomPrism(random) : nullptr;
            CShapeDescription& tool = prism ? *shape : *CShapeDescription::GetCube();
            Placement p = RandomPlacement(random);
            double d = 1;
            if (nearTouching && step % 2 == 0)
                d = NearTouching(tool, p, random);
            log += std::string("\n  ") + (prism ? "prism " : "cube ") + Describe(p);
            SCOPED_TRACE(log);
            // A corner poking through a side by no more than the operation's plane tolerance
            // may be refused (Apply has checked that the scene stayed as it was), and so may
            // any later application of a chain where such a corner was applied: its result
            // holds faces that lie off their planes by up to the tolerance. Every other
            // application must succeed.
            withinTolerance = withinTolerance || (d > 0 && d <= kRefusableDepth);
            const int result = chain.Apply(tool, p);
            if (!withinTolerance) {
                EXPECT_EQ(result, 1);
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace

TEST(SolidChainsTest, RandomChainsStayClosedAndExact)
{
    RunRandomChains(300, false);
}

TEST(SolidChainsTest, RandomNearTouchingChainsStayClosedAndExact)
{
    RunRandomChains(300, true);
}

TEST(SolidChainsTest, AnApplicationThatChangesNothingRecordsNoStep)
{
    struct Case {
        const char* name;
        bool extract;
        CVector3 scale, origin;
    };
    // Against A = [0, 2]^3: tools outside it touching an edge or a corner, carved, record
    // edits that cancel (the section of the touched faces inserted and emitted again); a tool
    // far away records none. Neither leaves an undo step (Chain::Apply checks it).
    const Case cases[] = {
        {"carve outside, on an edge", true, {1, 1, 1}, {2, 2, 0.5}},
        {"carve outside, on a corner", true, {1, 1, 1}, {2, 2, 2}},
        {"carve far away", true, {1, 1, 1}, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        CFrame frame = kIdentityFrame;
        frame.O = c.origin;
        const CSceneSnapshot before = TakeSnapshot(*chain.Root());
        EXPECT_EQ(chain.Apply(*CShapeDescription::GetCube(), {c.extract, c.scale, frame}), 1);
        EXPECT_EQ(TakeSnapshot(*chain.Root()), before);
    }
}

TEST(SolidChainsTest, AnOpenSolidIsStillEdited)
{
    // The box A without its top, a notch carved out of its side: a result may stay open where
    // the input was, and the edit goes through as one undo step.
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CFacesetNode* box = Link(root.get(), MakeBoxFaceset({0, 0, 0}, {2, 2, 2}));
    for (CFace* face : box->GetFaces())
        if (face->m_outer.m_vertices[0].y == 2 && face->m_outer.m_vertices[2].y == 2) {
            box->GetFaces().Remove(face);
            delete face;
            break;
        }
    ASSERT_EQ(box->GetFaces().GetCount(), 5);
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(1.5, 0.5, 0.5);
    ASSERT_EQ(CShapeDescription::GetCube()->ApplyToNode(root.get(), {1, 1, 1}, frame, ChainOptions(), 1), 1);
    EXPECT_NE(TakeSnapshot(*root), before);
    ASSERT_EQ(globals.Undo().GetUndoCount(), 1);
    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
}
