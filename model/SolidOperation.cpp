#include "model/SolidOperation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ListEditAction.h"
#include "model/SceneTree.h"
#include "model/WalkBox.h"

namespace {

constexpr double kTol = CShapeMesh::kPlaneTolerance;

std::function<void()>& EditHook()
{
    static std::function<void()> hook;
    return hook;
}

void BeforeEdit()
{
    if (const std::function<void()>& hook = EditHook())
        hook();
}

CGroupNode* ParentGroup(const CSceneNode* node)
{
    CSceneNode* parent = node->GetParent();
    if (!parent || !parent->IsGroup())
        throw CSolidOpError("a face set outside any group");
    return static_cast<CGroupNode*>(parent);
}

// Appends a new empty face set to the group; the group must be a group node. The run's state
// records it, closed until it is filled (or as closed as the solid it copies from).
CFacesetNode* AppendNewFaceset(CSolidOpState& state, CSceneNode* group, bool closedBefore = true)
{
    if (!group || !group->IsGroup())
        throw CSolidOpError("the target cannot hold a face set");
    BeforeEdit();
    CFacesetNode* faceset = AddChild(static_cast<CGroupNode*>(group), std::make_unique<CFacesetNode>());
    state.TouchNew(faceset, closedBefore);
    return faceset;
}

// The point-in-contour test of the enclosure ray in the x-z plane.
bool InsideXZ(const CContour& contour, const CVector3& p)
{
    const std::vector<CVector3>& v = contour.m_vertices;
    if (v.empty())
        return false;
    bool inside = false;
    const CVector3* prev = &v.back();
    for (const CVector3& cur : v) {
        const bool a = prev->z >= p.z;
        const bool b = cur.z >= p.z;
        if (a != b) {
            const double x = prev->x + (cur.x - prev->x) * (p.z - prev->z) / (cur.z - prev->z);
            if (x >= p.x)
                inside = !inside;
        }
        prev = &cur;
    }
    return inside;
}

class CSceneWalker {
public:
    CSceneWalker(CShapeMesh& mesh, CSolidOpState& state) : m_mesh(mesh), m_state(state) {}

    // Visits the faces below node in list order. A live node whose walk box misses the tool's
    // box (grown by the tolerance) holds only faces the clipping step leaves alone; it is
    // skipped, or, where the enclosure ray may meet it, visited for the enclosure count alone.
    void Walk(CSceneNode* node, bool enclosureOnly = false)
    {
        const bool isFaceset = node->GetType() == kNodeFaceset;
        if (!isFaceset && ((node != m_state.pTargetRoot && node->GetType() != kNodeGroup) || !node->IsGroup()))
            return;
        if (node->GetLive()) {
            CVector3 lo, hi;
            GetWalkBox(node, lo, hi);
            if (!enclosureOnly && MissesTool(lo, hi))
                enclosureOnly = true;
            if (enclosureOnly && (!CountsEnclosure() || MissesEnclosureRay(lo, hi)))
                return;
        }
        if (isFaceset) {
            auto* faceset = static_cast<CFacesetNode*>(node);
            // The next face is taken first: the step may remove this face and its face set.
            CFace* face = faceset->GetFaces().GetHead();
            while (face) {
                CFace* next = CSList<CFace>::GetNext(face);
                // Large scenes are walked from memory: while this face is tested, the next
                // face's vertices and the face after it are fetched.
                if (next) {
                    __builtin_prefetch(next->m_outer.GetVertices());
                    if (CFace* after = CSList<CFace>::GetNext(next))
                        __builtin_prefetch(after);
                }
                if (face->m_outer.GetVertexCount() > 2) {
                    if (enclosureOnly)
                        EnclosureStep(face, faceset);
                    else
                        Visit(face, faceset);
                }
                face = next;
            }
            return;
        }
        CSceneNode* child = static_cast<CGroupNode*>(node)->GetChildren().GetHead();
        while (child) {
            CSceneNode* next = CSList<CSceneNode>::GetNext(child);
            Walk(child, enclosureOnly);
            child = next;
        }
    }

private:
    bool Collecting() const { return m_state.Collecting(); }
    bool CountsEnclosure() const
    {
        return m_state.step == CSolidOpState::EStep::kEnclosure || m_state.countEnclosure;
    }

    // Every vertex in the box lies strictly beyond one side of the tool's box, so
    // ClassifyContour puts every contour in it outside and the clipping step changes nothing.
    bool MissesTool(const CVector3& lo, const CVector3& hi) const
    {
        const CVector3& toolLo = m_mesh.GetBoxMin();
        const CVector3& toolHi = m_mesh.GetBoxMax();
        return hi.x < toolLo.x - kTol || lo.x > toolHi.x + kTol || hi.y < toolLo.y - kTol ||
               lo.y > toolHi.y + kTol || hi.z < toolLo.z - kTol || lo.z > toolHi.z + kTol;
    }

    // No face in the box can count for the enclosure ray, exactly: the test point's z lies
    // outside the box's z range (no edge of any outline crosses it), or its x lies beyond the
    // box's largest x by more than the rounding of an edge crossing (every crossing lies
    // before it). Otherwise the faces are visited.
    bool MissesEnclosureRay(const CVector3& lo, const CVector3& hi) const
    {
        const CVector3& p = m_state.testPoint;
        if (lo.x > hi.x)
            return true;  // nothing below the node
        if (p.z < lo.z || p.z > hi.z)
            return true;
        const double rounding = 1e-12 * std::max(std::fabs(lo.x), std::fabs(hi.x));
        return p.x > hi.x + kTol + rounding;
    }

    void Visit(CFace* face, CFacesetNode* faceset)
    {
        if (m_state.step == CSolidOpState::EStep::kEnclosure) {
            EnclosureStep(face, faceset);
            return;
        }
        // With countEnclosure the enclosure step runs in the same walk, on every face the
        // clipping step leaves in the scene: the faces a separate walk after it would see, in
        // the same order, while the face's vertices are still in the cache.
        if (!ClipStep(face, faceset) && m_state.countEnclosure)
            EnclosureStep(face, faceset);
    }

    // Copies the face into the collecting face set, one collecting face set per source.
    CFace* CopyToCollector(const CFace* face, CFacesetNode* source)
    {
        if (source != m_state.pCollectSource || !m_state.pCollectFaceset) {
            m_state.pCollectSource = source;
            m_state.pCollectFaceset =
                AppendNewFaceset(m_state, m_state.pCollector, !m_state.checkInputs || IsClosedSolidShell(*source));
        }
        BeforeEdit();
        return m_state.pCollectFaceset->AddFace(CloneFace(*face));
    }

    // Returns true when the face left the scene.
    bool ClipStep(CFace* face, CFacesetNode* faceset)
    {
        const int cls = m_mesh.ClassifyContour(face->m_outer, Collecting() ? -kTol : kTol);
        if (cls < 0) {
            if (Collecting()) {
                CopyToCollector(face, faceset);
                return false;
            }
            m_state.Touch(faceset);
            BeforeEdit();
            faceset->RemoveFace(face);
            if (faceset->GetFaces().IsEmpty()) {
                m_state.Forget(faceset);
                BeforeEdit();
                RemoveChild(ParentGroup(faceset), faceset, true);
            }
            return true;
        }
        if (cls > 0)
            return false;
        if (!Collecting())
            m_state.Touch(faceset);

        auto link = std::make_unique<TargetFaceLink>();
        link->constant = FaceNormal(*face, link->normal);
        if (!m_mesh.TestPlane(link->normal, link->constant))
            return false;
        if (Collecting()) {
            face = CopyToCollector(face, faceset);
            faceset = m_state.pCollectFaceset;
        }
        const int count = m_mesh.ComputeSection(link->normal);
        if (count > 2) {
            link->pHole = std::make_unique<CHole>();
            link->pHole->m_contour.m_live = 0;
            link->pHole->m_contour.SetVertices(count, m_mesh.GetSectionPoints().data(), Collecting());
        }
        link->pFace = face;
        link->pOwner = faceset;
        m_state.PushLink(std::move(link));
        return false;
    }

    void EnclosureStep(CFace* face, CFacesetNode* faceset)
    {
        if (Collecting() && m_mesh.ClassifyContour(face->m_outer, -kTol) < 0)
            return;
        const CVector3& p = m_state.testPoint;
        // The point's projection must lie inside the outline and outside its holes; tested
        // first, since it rejects most faces with comparisons alone.
        if (!InsideXZ(face->m_outer, p))
            return;
        for (const CHole* hole : face->m_holes)
            if (InsideXZ(hole->m_contour, p))
                return;
        CVector3 n;
        const double c = FaceNormal(*face, n);
        // Only planes above the point along the upward ray count.
        if ((Dot(n, p) >= c) != (n.y <= 0))
            return;
        ++m_state.hitCount;
        if (n.y > 0) {
            const double h = (c - Dot(n, p)) / n.y;
            if (!m_state.pNearest || h < m_state.nearestDistance) {
                m_state.pNearest = faceset;
                m_state.nearestDistance = h;
            }
        }
    }

    CShapeMesh& m_mesh;
    CSolidOpState& m_state;
};

// The test point of the enclosure ray: a weighted mean of the tool's vertices whose weights
// keep it off the special positions of regular shapes.
CVector3 EnclosureTestPoint(const std::vector<CVector3>& vertices)
{
    double w = 0;
    double total = 0;
    CVector3 sum(0, 0, 0);
    for (const CVector3& v : vertices) {
        const double u = w * 11.0 + 3.1415926535974523;
        w = (u - std::floor(u)) * 0.2 + 0.9;
        sum += v * w;
        total += w;
    }
    return total > 0 ? sum / total : sum;
}

} // namespace

// ---- the closed-shell check ----

namespace {

struct ShellEdge {
    CVector3 a, b;
    size_t order;  // position in the face sets' edge order
};

// Points compared by value (-0 equal to +0), lexicographically.
bool PointLess(const CVector3& p, const CVector3& q)
{
    if (p.x != q.x)
        return p.x < q.x;
    if (p.y != q.y)
        return p.y < q.y;
    return p.z < q.z;
}

// An edge by its end points, the lower one first, and whether it runs upwards.
struct SortedEdge {
    CVector3 low, high;
    size_t index;
    bool up;
};

void AddShellContour(std::vector<ShellEdge>& out, const CContour& contour, bool reversed)
{
    const std::vector<CVector3>& v = contour.m_vertices;
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        const CVector3& p = v[i];
        const CVector3& q = v[(i + 1) % n];
        if (p == q)
            continue;
        const size_t order = out.size();
        out.push_back(reversed ? ShellEdge{q, p, order} : ShellEdge{p, q, order});
    }
}

// The lengths of the edge's line covered by the other edges running against it and along
// it, counting those with both ends within tol of the line; dirs holds each edge's unit
// direction and lengths its length.
void ShellCoverage(const std::vector<ShellEdge>& all, const std::vector<CVector3>& dirs,
                   const std::vector<double>& lengths, size_t self, double tol, double& reverse, double& same)
{
    const ShellEdge& s = all[self];
    const CVector3& u = dirs[self];
    const double length = lengths[self];
    reverse = 0;
    same = 0;
    for (size_t j = 0; j < all.size(); ++j) {
        if (j == self)
            continue;
        const double along = Dot(dirs[j], u);
        if (std::fabs(along) < 1 - 1e-9)
            continue;
        const ShellEdge& o = all[j];
        const CVector3 ra = o.a - s.a;
        const CVector3 rb = o.b - s.a;
        double t0 = Dot(ra, u);
        double t1 = Dot(rb, u);
        if (Length(ra - u * t0) > tol || Length(rb - u * t1) > tol)
            continue;
        if (t0 > t1)
            std::swap(t0, t1);
        const double lo = std::max(t0, 0.0);
        const double hi = std::min(t1, length);
        if (hi > lo + tol)
            (along < 0 ? reverse : same) += hi - lo;
    }
}

// Six times the volume a contour's fan encloses with the origin.
double ContourVolume6(const CContour& contour)
{
    const std::vector<CVector3>& v = contour.m_vertices;
    double volume = 0;
    for (size_t k = 1; k + 1 < v.size(); ++k)
        volume += Dot(v[0], Cross(v[k], v[k + 1]));
    return volume;
}

} // namespace

bool IsClosedSolidShell(const CFacesetNode& faceset)
{
    if (!IsClosedShell(faceset))
        return false;
    double volume = 0;
    for (const CFace* face : faceset.GetFaces()) {
        volume += ContourVolume6(face->m_outer);
        for (const CHole* hole : face->m_holes)
            volume -= ContourVolume6(hole->m_contour);
    }
    return faceset.GetFaces().IsEmpty() || volume > 0;
}

std::optional<ShellEdgeFault> FindShellFault(const std::vector<const CFacesetNode*>& facesets, EShellRule rule,
                                             double tolerance)
{
    // Scratch kept per thread: the check runs on every face set a run touches, twice.
    thread_local std::vector<ShellEdge> edges;
    thread_local std::vector<SortedEdge> ends;
    thread_local std::vector<ShellEdge> rest;
    thread_local std::vector<CVector3> dirs;
    thread_local std::vector<double> lengths;
    edges.clear();
    for (const CFacesetNode* faceset : facesets)
        for (const CFace* face : faceset->GetFaces()) {
            AddShellContour(edges, face->m_outer, false);
            for (const CHole* hole : face->m_holes)
                AddShellContour(edges, hole->m_contour, true);
        }
    if (rule == EShellRule::kTouching) {
        // Exact reverse pairs cancel: edges sorted by their end points, lower one first, meet
        // their reverses; what is left over must close by coverage.
        ends.clear();
        for (size_t i = 0; i < edges.size(); ++i) {
            const bool up = PointLess(edges[i].a, edges[i].b);
            ends.push_back({up ? edges[i].a : edges[i].b, up ? edges[i].b : edges[i].a, i, up});
        }
        std::sort(ends.begin(), ends.end(), [](const SortedEdge& x, const SortedEdge& y) {
            if (x.low != y.low)
                return PointLess(x.low, y.low);
            return PointLess(x.high, y.high);
        });
        rest.clear();
        for (size_t first = 0; first < ends.size();) {
            size_t last = first + 1;
            while (last < ends.size() && ends[last].low == ends[first].low && ends[last].high == ends[first].high)
                ++last;
            // The edges with these ends: as many as run one way more than the other are left.
            int balance = 0;
            for (size_t k = first; k < last; ++k)
                balance += ends[k].up ? 1 : -1;
            for (size_t k = first; k < last && balance != 0; ++k)
                if (ends[k].up == (balance > 0)) {
                    rest.push_back(edges[ends[k].index]);
                    balance += ends[k].up ? -1 : 1;
                }
            first = last;
        }
        // In edge order, so that the fault reported is the same on every run.
        std::sort(rest.begin(), rest.end(), [](const ShellEdge& x, const ShellEdge& y) { return x.order < y.order; });
        edges.swap(rest);
    }
    dirs.clear();
    lengths.clear();
    for (const ShellEdge& e : edges) {
        const double length = Length(e.b - e.a);
        lengths.push_back(length);
        dirs.push_back((e.b - e.a) / length);
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        const double length = lengths[i];
        double reverse, same;
        ShellCoverage(edges, dirs, lengths, i, tolerance, reverse, same);
        const bool open = rule == EShellRule::kTouching
                              ? std::fabs(reverse - (length + same)) > tolerance
                              : std::fabs(reverse - length) > tolerance || same > tolerance;
        if (open)
            return ShellEdgeFault{edges[i].a, edges[i].b, reverse, same};
    }
    return std::nullopt;
}

bool IsClosedShell(const CFacesetNode& faceset)
{
    return !FindShellFault({&faceset}, EShellRule::kTouching);
}

// ---- the working state ----

TargetFaceLink* CSolidOpState::PushLink(std::unique_ptr<TargetFaceLink> link)
{
    TargetFaceLink* p = link.release();
    p->pNext = m_pLinks;
    m_pLinks = p;
    return p;
}

void CSolidOpState::FreeLinks()
{
    while (TargetFaceLink* p = m_pLinks) {
        m_pLinks = p->pNext;
        delete p;
    }
}

namespace {

// A digest of everything of a face set's faces a run can change: outlines, holes and looks,
// in list order.
uint64_t FacesetContent(const CFacesetNode& faceset)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 32;
    };
    auto mixDouble = [&mix](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        mix(bits);
    };
    auto mixContour = [&](const CContour& contour) {
        mix(contour.m_vertices.size());
        for (const CVector3& v : contour.m_vertices) {
            mixDouble(v.x);
            mixDouble(v.y);
            mixDouble(v.z);
        }
    };
    for (const CFace* face : faceset.GetFaces()) {
        mixContour(face->m_outer);
        for (const CHole* hole : face->m_holes)
            mixContour(hole->m_contour);
        const CFaceAppearance& look = face->m_appearance;
        mix((uint64_t{look.color.r} << 16) | (uint64_t{look.color.g} << 8) | look.color.b | (uint64_t{look.maskOn} << 24));
        mix(reinterpret_cast<uintptr_t>(look.GetTexture()));
    }
    return h;
}

} // namespace

void CSolidOpState::TouchNew(CFacesetNode* faceset, bool closedBefore)
{
    for (const TouchedFaceset& t : m_touched)
        if (t.faceset == faceset)
            return;
    m_touched.push_back({faceset, closedBefore, true, 0});
}

void CSolidOpState::Touch(CFacesetNode* faceset)
{
    for (const TouchedFaceset& t : m_touched)
        if (t.faceset == faceset)
            return;
    m_touched.push_back({faceset, !checkInputs || IsClosedSolidShell(*faceset), false, FacesetContent(*faceset)});
}

bool CSolidOpState::ChangedScene() const
{
    if (m_removedFaceset)
        return true;
    for (const TouchedFaceset& t : m_touched)
        if (t.created ? !t.faceset->GetFaces().IsEmpty() : FacesetContent(*t.faceset) != t.content)
            return true;
    return false;
}

void CSolidOpState::Forget(CFacesetNode* faceset, CFacesetNode* survivor)
{
    for (size_t i = 0; i < m_touched.size(); ++i) {
        if (m_touched[i].faceset != faceset)
            continue;
        const bool closed = m_touched[i].closedBefore;
        // A face set of the scene removed, or merged into another, is a change; one this run
        // made and dropped again is not.
        m_removedFaceset = m_removedFaceset || !m_touched[i].created;
        m_touched.erase(m_touched.begin() + static_cast<std::ptrdiff_t>(i));
        if (survivor) {
            Touch(survivor);
            for (TouchedFaceset& t : m_touched)
                if (t.faceset == survivor)
                    t.closedBefore = t.closedBefore && closed;
        }
        return;
    }
}

void CSolidOpState::RequireTouchedClosed()
{
    for (const TouchedFaceset& t : m_touched)
        if (t.closedBefore && !IsClosedSolidShell(*t.faceset)) {
            openResult = true;
            throw CSolidOpError("the result would leave a solid open");
        }
}

int CSolidOpState::GetLinkCount() const
{
    int count = 0;
    for (const TargetFaceLink* p = m_pLinks; p; p = p->pNext)
        ++count;
    return count;
}

CSolidOpRun::CSolidOpRun(CShapeMesh& mesh, CSolidOpState& state, bool keepTexture)
    : m_mesh(mesh), m_keepTexture(keepTexture)
{
    m_mesh.m_pState = &state;
}

CSolidOpRun::~CSolidOpRun()
{
    for (MeshEdge& edge : m_mesh.m_edges) {
        edge.state = 0;
        edge.pResult = nullptr;
    }
    for (MeshFace& face : m_mesh.m_faces) {
        face.done = 0;
        if (!m_keepTexture)
            face.texture = nullptr;
    }
    if (!m_keepTexture) {
        ReleaseTexture(m_mesh.m_texture);
        m_mesh.m_texture = nullptr;
    }
    if (CSolidOpState* state = m_mesh.m_pState) {
        state->FreeLinks();
        state->intervals = {};
        state->loops = {};
        state->pTargetRoot = nullptr;
        state->pCollector = nullptr;
        state->pCollectFaceset = nullptr;
        state->pCollectSource = nullptr;
    }
    m_mesh.m_pState = nullptr;
}

void SetSolidOpEditHook(std::function<void()> hook)
{
    EditHook() = std::move(hook);
}

void BeforeSolidOpEdit()
{
    BeforeEdit();
}

void InsertSolidOpHole(CFace& face, std::unique_ptr<CHole> hole)
{
    const uint16_t live = face.m_live;
    hole->m_contour.m_live = live;
    BeforeSolidOpEdit();
    AddUndoActionOf<CListEditAction<CHole>>(live != 0, &face.m_holes, hole.release(), CListEditAction<CHole>::kOut);
}

// ---- the steps ----

int CShapeMesh::ClassifyContour(const CContour& contour, double tolerance) const
{
    const std::vector<CVector3>& vs = contour.m_vertices;
    if (vs.empty())
        return 1;
    const double lo[3] = {m_boxMin.x, m_boxMin.y, m_boxMin.z};
    const double hi[3] = {m_boxMax.x, m_boxMax.y, m_boxMax.z};
    for (int axis = 0; axis < 3; ++axis) {
        bool allBelow = true;
        bool allAbove = true;
        for (const CVector3& v : vs) {
            const double c = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
            allBelow = allBelow && c < lo[axis];
            allAbove = allAbove && c > hi[axis];
        }
        if (allBelow || allAbove)
            return 1;
    }
    int result = -1;
    for (const MeshFace& face : m_faces) {
        int behind = 0;
        for (const CVector3& v : vs)
            if (Dot(face.normal, v) - face.constant <= tolerance)
                ++behind;
        if (behind == 0)
            return 1;
        if (behind != static_cast<int>(vs.size()))
            result = 0;
    }
    return result;
}

bool CShapeMesh::TestPlane(const CVector3& normal, double constant)
{
    bool below = false, on = false, above = false;
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        const double d = Dot(normal, m_vertices[i]) - constant;
        m_distances[i] = d;
        if (d < -kPlaneTolerance)
            below = true;
        else if (d > kPlaneTolerance)
            above = true;
        else
            on = true;
    }
    return (below + on + above) > 1;
}

int CShapeMesh::ComputeSection(const CVector3& normal)
{
    const size_t edgeCount = m_edges.size();
    size_t start = edgeCount;
    for (size_t e = 0; e < edgeCount; ++e) {
        const double da = m_distances[static_cast<size_t>(m_edges[e].v0)];
        const double db = m_distances[static_cast<size_t>(m_edges[e].v1)];
        if ((da > kPlaneTolerance && db < -kPlaneTolerance) || (da < -kPlaneTolerance && db > kPlaneTolerance)) {
            start = e;
            break;
        }
    }
    if (start == edgeCount)
        return OnPlaneSection(normal);

    const MeshEdge& first = m_edges[start];
    int32_t face = m_distances[static_cast<size_t>(first.v0)] > kPlaneTolerance ? first.face0 : first.face1;
    size_t previous = start;
    int count = 0;
    // Around a closed tool the walk meets every crossed edge once, so it closes within the
    // edge count; a walk that does not would run past the section points.
    for (size_t step = 0; step < edgeCount; ++step) {
        size_t found = edgeCount;
        for (size_t e = 0; e < edgeCount; ++e) {
            if (e == previous)
                continue;
            const MeshEdge& edge = m_edges[e];
            if (edge.face0 != face && edge.face1 != face)
                continue;
            const double da = m_distances[static_cast<size_t>(edge.v0)];
            const double db = m_distances[static_cast<size_t>(edge.v1)];
            if ((da >= 0 && db < 0) || (da < 0 && db >= 0)) {
                found = e;
                break;
            }
        }
        if (found == edgeCount)
            throw CSolidOpError("the section walk found no next edge");
        const MeshEdge& edge = m_edges[found];
        const CVector3& a = m_vertices[static_cast<size_t>(edge.v0)];
        const CVector3& b = m_vertices[static_cast<size_t>(edge.v1)];
        const double da = m_distances[static_cast<size_t>(edge.v0)];
        const double db = m_distances[static_cast<size_t>(edge.v1)];
        m_sectionPoints[static_cast<size_t>(count++)] = a + (b - a) * (da / (da - db));
        face = edge.OtherFace(face);
        previous = found;
        if (found == start)
            return count;
    }
    throw CSolidOpError("the section walk does not close");
}

int CShapeMesh::OnPlaneSection(const CVector3& n)
{
    std::vector<CVector3>& p = m_sectionPoints;
    size_t count = 0;
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        if (std::fabs(m_distances[i]) > kPlaneTolerance)
            continue;
        if (count == p.size())
            throw CSolidOpError("more section points than edges");
        p[count++] = m_vertices[i];
    }
    for (size_t i = 0; i + 2 < count; ++i) {
        for (size_t j = i + 2; j < count; ++j) {
            const CVector3 e = p[i + 1] - p[i];
            const CVector3 g = p[j] - p[i];
            const double s = Dot(Cross(g, e), n);
            if (s > 0 || (s > -1e-5 && Dot(p[i + 1] - p[j], g) > 0))
                std::swap(p[i + 1], p[j]);
        }
    }
    return static_cast<int>(count);
}

void CShapeMesh::SetToolAppearance(int t, CFace& face) const
{
    const MeshFace& tool = m_faces[static_cast<size_t>(t)];
    // The face is new and not yet in the scene, so its appearance is set directly.
    face.m_appearance.color = tool.color;
    if (tool.texture) {
        TextureHandle handle = AddTextureRef(tool.texture);
        face.m_appearance.ExchangeTexture(handle);
        face.m_pMapping = std::make_unique<TextureMapping>(tool.mapping);
    }
    if (tool.pMask) {
        face.m_appearance.mask = *tool.pMask;
        face.m_appearance.maskOn = 1;
    }
}

void CShapeMesh::AddToolFace(int t, CFacesetNode* faceset, bool reversed) const
{
    const MeshFace& tool = m_faces[static_cast<size_t>(t)];
    auto face = std::make_unique<CFace>();
    std::vector<CVector3>& outer = face->m_outer.m_vertices;
    outer.reserve(tool.vertices.size());
    for (int32_t index : tool.vertices)
        outer.push_back(m_vertices[static_cast<size_t>(index)]);
    if (reversed)
        std::reverse(outer.begin(), outer.end());
    SetToolAppearance(t, *face);
    if (m_pState)
        m_pState->Touch(faceset);
    BeforeEdit();
    faceset->AddFace(std::move(face));
}

// ---- the operation ----

void CShapeMesh::CollectTargetFaces(CSceneNode* target)
{
    if (!m_pState)
        throw CSolidOpError("no run attached");
    m_pState->pTargetRoot = target;
    m_pState->step = CSolidOpState::EStep::kClip;
    CSceneWalker(*this, *m_pState).Walk(target);
}

int CShapeMesh::EnclosureTest(CSceneNode* target, CFacesetNode*& nearest)
{
    if (!m_pState)
        throw CSolidOpError("no run attached");
    CSolidOpState& state = *m_pState;
    state.pTargetRoot = target;
    state.step = CSolidOpState::EStep::kEnclosure;
    state.countEnclosure = false;
    state.testPoint = EnclosureTestPoint(m_vertices);
    state.hitCount = 0;
    state.pNearest = nullptr;
    state.nearestDistance = 0;
    CSceneWalker(*this, state).Walk(target);
    nearest = state.pNearest;
    return state.hitCount % 2;
}

int CShapeMesh::ClipSceneBySolid(CSceneNode* target, int mode)
{
    return RunSolidOperation(target, mode, nullptr, false);
}

int CShapeMesh::ClipSceneBySolidCollect(CSceneNode* target, CSceneNode* collector, int mode)
{
    if (!collector)
        return 0;
    // Cut's carving run adds the tool's faces with the same texture, so the first run keeps it.
    if (!RunSolidOperation(target, 1, collector, mode != 0))
        return 0;
    if (mode == 0)
        return 1;
    const bool copied = m_changedScene;
    const int result = RunSolidOperation(target, 1, nullptr, false);
    m_changedScene = m_changedScene || copied;
    return result;
}

int CShapeMesh::RunSolidOperation(CSceneNode* target, int mode, CSceneNode* collector, bool keepTexture)
{
    if (!target)
        return 0;
    CSolidOpState state;
    state.checkInputs = m_checkInputShells;
    int result = 0;
    m_changedScene = false;
    m_openResult = false;
    {
        CSolidOpRun run(*this, state, keepTexture);
        try {
            state.mode = mode;
            state.pCollector = collector;
            // The enclosure test is counted during the collecting walk (see Visit).
            state.countEnclosure = true;
            state.testPoint = EnclosureTestPoint(m_vertices);
            state.hitCount = 0;
            state.pNearest = nullptr;
            state.nearestDistance = 0;
            CollectTargetFaces(target);

            bool split = false;
            if (state.GetLinks())
                for (int t = 0; t < GetFaceCount(); ++t)
                    if (SplitToolFace(t, mode))
                        split = true;

            CFacesetNode* nearest = state.pNearest;
            const int enclosed = state.hitCount % 2;
            if (split) {
                FloodToolFaces(mode);
            } else if (enclosed == mode) {
                CFacesetNode* faceset;
                if (state.pCollector)
                    faceset = AppendNewFaceset(state, state.pCollector);
                else if (mode == 0 || !nearest)
                    faceset = AppendNewFaceset(state, target);
                else
                    faceset = nearest;
                const bool reversed = mode == 1 && !state.pCollector;
                for (int t = 0; t < GetFaceCount(); ++t)
                    AddToolFace(t, faceset, reversed);
            }
            SplitTouchedTargets();
            state.RequireTouchedClosed();
            m_changedScene = state.ChangedScene();
            result = 1;
        } catch (...) {
            // Every failure, the operation's own and anything its edits throw, ends the run
            // with 0; the caller's group undoes what was recorded.
            result = 0;
            m_openResult = state.openResult;
        }
    }
    return result;
}

// ---- merging face sets ----

namespace {

void MergeInto(CShapeMesh& mesh, CFacesetNode* survivor, CFacesetNode* other, bool withSplitArrays)
{
    CSolidOpState* state = mesh.GetState();
    if (state) {
        state->Touch(other);
        state->Touch(survivor);
        state->Forget(other, survivor);
    }
    BeforeEdit();
    MergeIntoGroup(survivor, other);
    for (MeshEdge& edge : mesh.GetEdges())
        if (edge.pResult == other)
            edge.pResult = survivor;
    if (!state)
        return;
    for (TargetFaceLink* link = state->GetLinks(); link; link = link->pNext)
        if (link->pOwner == other)
            link->pOwner = survivor;
    if (!withSplitArrays)
        return;
    for (CutInterval& piece : state->intervals)
        if (piece.pOwner == other)
            piece.pOwner = survivor;
    for (CutLoop& loop : state->loops)
        if (loop.pOwner == other)
            loop.pOwner = survivor;
}

} // namespace

CFacesetNode* MergeFacesets(CShapeMesh& mesh, CFacesetNode* a, CFacesetNode* b, bool withSplitArrays)
{
    if (a == b)
        return a;
    CSceneNode* common = nullptr;
    for (CSceneNode* x = a->GetParent(); x && !common; x = x->GetParent())
        for (CSceneNode* y = b->GetParent(); y; y = y->GetParent())
            if (x == y) {
                common = x;
                break;
            }
    if (!common)
        return a;
    if (common == a->GetParent()) {
        MergeInto(mesh, a, b, withSplitArrays);
        return a;
    }
    if (common == b->GetParent()) {
        MergeInto(mesh, b, a, withSplitArrays);
        return b;
    }
    CSolidOpState* state = mesh.GetState();
    if (!state)
        throw CSolidOpError("no run attached");
    CFacesetNode* joined = AppendNewFaceset(*state, common);
    MergeFacesets(mesh, a, joined, withSplitArrays);
    MergeInto(mesh, joined, b, withSplitArrays);
    return joined;
}
