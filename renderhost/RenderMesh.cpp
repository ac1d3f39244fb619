/*
 * Turns the faces of a scene node into plug-in objects that a render kit can draw, and keeps an
 * animated picture's frames bound to materials. The mesh constructor works in a fixed order:
 * materials, shared vertices, the index list with its markers, the face set's contours, then each
 * face's look through the same setters that later changes use. Textures reach a material through a
 * replaceable lookup, shared process-wide behind its own mutex. The kit's render lock is held
 * while a texture is bound, the face set drawn or materials released. Both classes keep a kit
 * reference until their objects are released.
 */
#include "renderhost/RenderMesh.h"

#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "renderhost/RenderContext.h"
#include "model/TextureLoader.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderTextureSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The installed texture loader's device textures and states.
CTextureLoader* InstalledLoader()
{
    // The checked cast gives null when the installed cache is some other implementation, and the
    // three functions below then fall back to no source, not waiting, and state 0.
    return dynamic_cast<CTextureLoader*>(&GetTextureCache());
}

CPluginImageSource* LoaderImageSource(TextureHandle handle, CRenderKit& kit)
{
    CTextureLoader* loader = InstalledLoader();
    if (loader == nullptr)
        return nullptr;
    // The cast also yields null for a null device texture, so one test below covers both a missing
    // texture and one of another type.
    auto* source = dynamic_cast<CRenderTextureSource*>(loader->GetDeviceTexture(handle, kit));
    return source != nullptr ? source->GetImageSource() : nullptr;
}

bool LoaderIsWaiting(TextureHandle handle)
{
    CTextureLoader* loader = InstalledLoader();
    return loader != nullptr && loader->GetState(handle) == TextureState::kRequested;
}

int LoaderState(TextureHandle handle)
{
    CTextureLoader* loader = InstalledLoader();
    return loader != nullptr ? static_cast<int>(loader->GetState(handle)) : 0;
}

// The default set has a state function, so GetTextureLoadState takes its fallback path only after
// a lookup without one has been installed.
CDeviceTextureLookup g_lookup{&LoaderImageSource, &LoaderIsWaiting, &LoaderState};
std::mutex g_lookupLock;

// Vertices are ordered by their 12 bytes compared as unsigned bytes in memory order, so +0 and
// -0 are two vertices.
bool VertexLess(const CVector3F& a, const CVector3F& b)
{
    return std::memcmp(&a, &b, sizeof(CVector3F)) < 0;
}
bool VertexEqual(const CVector3F& a, const CVector3F& b)
{
    return std::memcmp(&a, &b, sizeof(CVector3F)) == 0;
}

// Building the vertex list and looking a vertex up must round to float in the same way, or the
// byte comparison in FindVertex would miss.
CVector3F ToFloat(const CVector3& v)
{
    return CVector3F(v.x, v.y, v.z);
}

// Squared length and cross product in the float vertices' own precision, computed in double.
double Dist2(const CVector3F& a, const CVector3F& b)
{
    const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
    return x * x + y * y + z * z;
}

// The cast is unchecked: the interface id passed must be the one that belongs to T. A null object
// stays null.
template <class T>
T* CreateObjectOf(CRenderKit& kit, int id)
{
    return static_cast<T*>(kit.CreateObject(id));
}

} // namespace

void SetDeviceTextureLookup(const CDeviceTextureLookup& lookup)
{
    std::lock_guard lock(g_lookupLock);
    // The image source function alone decides: a lookup without one is replaced as a whole, even
    // if its other two functions are set.
    g_lookup = lookup.imageSource != nullptr ? lookup
                                             : CDeviceTextureLookup{&LoaderImageSource, &LoaderIsWaiting, &LoaderState};
}

int GetTextureLoadState(TextureHandle handle)
{
    // Works on a copy, so the callbacks run with g_lookupLock free and may themselves read or
    // replace the lookup without deadlock.
    const CDeviceTextureLookup lookup = GetDeviceTextureLookup();
    if (lookup.state != nullptr)
        return lookup.state(handle);
    if (lookup.isWaiting != nullptr && lookup.isWaiting(handle))
        return 1;
    return 2;
}

CDeviceTextureLookup GetDeviceTextureLookup()
{
    std::lock_guard lock(g_lookupLock);
    return g_lookup;
}

// Gives up the caller's reference; the pointer must not be used afterwards, as this may have been
// the last one. Null is accepted.
void ReleaseRenderObject(CPluginObject* object)
{
    if (object != nullptr && --object->refCount == 0)
        object->Destroy();
}

// Mesh ----------------------------------------------------------------------------------------

CRenderMesh::CRenderMesh(CRenderKit& kit, const CFacesetNode& node) : m_kit(kit)
{
    const CSceneList<CFace>& faces = node.GetFaces();
    m_nFaceCount = faces.GetCount();

    // One material a face, all in one list.
    m_pMaterialList = CreateObjectOf<CPluginMaterialList>(kit, kRenderInterfaceMaterialList);
    if (m_pMaterialList != nullptr)
        m_pMaterialList->SetCount(m_nFaceCount);
    m_materials.reserve(size_t(m_nFaceCount));
    for (int i = 0; i < m_nFaceCount; ++i) {
        auto* material = CreateObjectOf<CPluginMaterial>(kit, kRenderInterfaceMaterial);
        if (material != nullptr) {
            material->Setup(2);
            material->SetOption(0);
            if (m_pMaterialList != nullptr)
                m_pMaterialList->Append(material);
        }
        // A null is stored too, so that index i in this list stays face i; FaceMaterial hands the
        // null on and the setters skip that face.
        m_materials.push_back(material);
    }

    m_pVertexSet = CreateObjectOf<CPluginVertexSet>(kit, kRenderInterfaceVertexSet);
    m_pFaceSet = CreateObjectOf<CPluginFaceSet>(kit, kRenderInterfaceFaceSet);
    if (m_pFaceSet != nullptr) {
        m_pFaceSet->SetVertexSet(m_pVertexSet);
        m_pFaceSet->SetMaterialList(m_pMaterialList);
        m_pFaceSet->SetOption10(2);
        m_pFaceSet->SetOption12(1);
        m_pFaceSet->SetOption13(1);
    }

    // Each distinct vertex once; the index list runs the faces' contours, each hole after a hole
    // marker and each face ended by a face marker.
    BuildUniqueVertices(node);
    // Both this and the FindVertex calls below need the sorted, duplicate-free list that
    // BuildUniqueVertices leaves.
    BoundVertices();
    int holes = 0;
    int indexCount = 0;
    for (const CFace* pFace : faces) {
        const CFace& face = *pFace;
        for (const CVector3& v : face.m_outer.m_vertices) {
            // The lookup finds its vertex, since the list was built from these same contours with
            // the same rounding; -1 cannot arise here and be mistaken for a marker.
            m_indexes.push_back(static_cast<uint32_t>(FindVertex(ToFloat(v))));
            ++indexCount;
        }
        for (const CHole* pHole : face.m_holes) {
            const CHole& hole = *pHole;
            m_indexes.push_back(kHoleMarker);
            ++holes;
            for (const CVector3& v : hole.m_contour.m_vertices) {
                m_indexes.push_back(static_cast<uint32_t>(FindVertex(ToFloat(v))));
                ++indexCount;
            }
        }
        // A triangle with one triangular hole adds eight entries: three indexes, the hole marker,
        // three indexes, the face marker. It counts as one hole and six indexes, because markers
        // are left out of indexCount.
        m_indexes.push_back(kFaceMarker);
    }

    if (m_pVertexSet != nullptr)
        m_pVertexSet->SetVertices(m_vertices.empty() ? nullptr : &m_vertices[0].x, static_cast<int>(m_vertices.size()));
    if (m_pFaceSet != nullptr) {
        m_pFaceSet->SetCounts(m_nFaceCount, holes, indexCount);
        size_t start = 0;
        bool afterHole = false;
        // Cuts the list at its markers. What a run is depends on the marker before it, not the one
        // that ends it: after a hole marker it is a hole, otherwise an outer contour. In the
        // eight-entry example, the marker at 3 sends entries 0 to 2 as a contour and the one at 7
        // sends entries 4 to 6 as a hole.
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            if (m_indexes[i] != kHoleMarker && m_indexes[i] != kFaceMarker)
                continue;
            const auto* run = reinterpret_cast<const int32_t*>(m_indexes.data() + start);
            const int n = static_cast<int>(i - start);
            if (afterHole)
                m_pFaceSet->AddHole(run, n);
            else
                m_pFaceSet->AddContour(run, n);
            afterHole = m_indexes[i] == kHoleMarker;
            start = i + 1;
        }
    }

    // The setters index m_materials, search m_vertices and walk m_indexes, so this pass has to
    // follow all the building above.
    int i = 0;
    for (const CFace* pFace : faces) {
        const CFace& face = *pFace;
        const CFaceAppearance& look = face.m_appearance;
        SetFaceMapping(i, face.m_pMapping.get());
        SetFaceColor(i, look.color.r, look.color.g, look.color.b);
        if (look.color2On)
            SetFaceSecondColor(i, true, look.color2.r, look.color2.g, look.color2.b);
        else
            SetFaceSecondColor(i, false, 0, 0, 0);
        SetFaceTexture(i, look.GetTexture());
        SetFaceMask(i, look.maskOn ? look.mask.data() : nullptr);
        SetFaceHighlight(i, false);
        ++i;
    }

    m_kit.AddRef();
}

// The face set goes first, as it was given the vertex set and the material list. The kit reference
// is dropped last: the render lock belongs to the kit, so the guard's scope must close before the
// kit can go away.
CRenderMesh::~CRenderMesh()
{
    ReleaseRenderObject(m_pFaceSet);
    ReleaseRenderObject(m_pVertexSet);
    ReleaseRenderObject(m_pMaterialList);
    {
        std::lock_guard lock(m_kit.GetRenderLock());
        for (CPluginMaterial* material : m_materials)
            ReleaseRenderObject(material);
    }
    m_materials.clear();
    m_kit.Release();
}

void CRenderMesh::DeleteRenderData(void* mesh)
{
    delete static_cast<CRenderMesh*>(mesh);
}

// A null mesh is stored with a null deleter, leaving the face set without render data.
void CRenderMesh::AttachTo(CFacesetNode& faceset, CRenderMesh* mesh)
{
    faceset.SetRenderData(mesh, mesh != nullptr ? &DeleteRenderData : nullptr);
}

CRenderMesh* CRenderMesh::OnKit(CFacesetNode& faceset, CRenderKit& kit)
{
    // The render data is an untyped pointer, so this cast relies on nothing but AttachTo having
    // filled it with a mesh.
    auto* mesh = static_cast<CRenderMesh*>(faceset.GetRenderData());
    if (mesh != nullptr && &mesh->GetKit() == &kit)
        return mesh;
    mesh = kit.CreateMesh(faceset);
    if (mesh != nullptr) {
        CSceneNode* parent = faceset.GetParent();
        // The type test is what makes the downcast to CPictureNode valid. Only face 0 receives the
        // first frame; other faces keep the texture of their own appearance.
        if (parent != nullptr && parent->GetType() == kNodePicture) {
            const auto& frames = static_cast<CPictureNode*>(parent)->GetFrameHandles();
            if (!frames.empty())
                mesh->SetFaceTexture(0, frames.front());
        }
    }
    // Runs for a failed creation as well: the face set is then left without a mesh, and the next
    // call tries again.
    AttachTo(faceset, mesh);
    return mesh;
}

// Collects every corner of outer contours and holes, then sorts and drops neighbours with equal
// bytes. A cube of six quads goes from 24 corners to 8 vertices. The order is the one FindVertex
// searches by, so nothing may reorder or extend the list later.
void CRenderMesh::BuildUniqueVertices(const CFacesetNode& node)
{
    m_vertices.clear();
    for (const CFace* pFace : node.GetFaces()) {
        const CFace& face = *pFace;
        for (const CVector3& v : face.m_outer.m_vertices)
            m_vertices.push_back(ToFloat(v));
        for (const CHole* hole : face.m_holes)
            for (const CVector3& v : hole->m_contour.m_vertices)
                m_vertices.push_back(ToFloat(v));
    }
    std::sort(m_vertices.begin(), m_vertices.end(), VertexLess);
    m_vertices.erase(std::unique(m_vertices.begin(), m_vertices.end(), VertexEqual), m_vertices.end());
    m_vertices.shrink_to_fit();
}

// Takes the middle of the axis-aligned box as centre and the farthest vertex from it as radius.
// For (0,0,0), (4,0,0) and (0,3,0) the centre is (2,1.5,0) and the radius 2.5 before widening. The
// members are written only at the end, so each early return leaves the radius at -1, which
// IsOutsideView treats as never outside.
void CRenderMesh::BoundVertices()
{
    m_boundRadius = -1.0;
    if (m_vertices.empty())
        return;
    CVector3 low{m_vertices[0].x, m_vertices[0].y, m_vertices[0].z};
    CVector3 high = low;
    for (const CVector3F& v : m_vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return;
        low = {std::min(low.x, double(v.x)), std::min(low.y, double(v.y)), std::min(low.z, double(v.z))};
        high = {std::max(high.x, double(v.x)), std::max(high.y, double(v.y)), std::max(high.z, double(v.z))};
    }
    const CVector3 centre = (low + high) * 0.5;
    double farthest = 0.0;
    for (const CVector3F& v : m_vertices)
        farthest = std::max(farthest, LengthSquared(CVector3{v.x, v.y, v.z} - centre));
    // Widened a little, so that rounding never leaves a vertex outside it.
    const double radius = std::sqrt(farthest) * (1.0 + 1e-6) +
                          1e-6 * (std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z));
    if (!std::isfinite(radius))
        return;
    m_boundCentre = centre;
    m_boundRadius = radius;
}

bool CRenderMesh::IsOutsideView(const CRenderContext& context, const CFrame& model) const
{
    // A mesh that was ever textured is never reported outside, because skipping its draw would
    // also skip the request for its picture.
    return !MayBeTextured() && m_boundRadius >= 0.0 && context.IsSphereOutsideView(model, m_boundCentre, m_boundRadius);
}

// Binary search by the byte order of VertexLess. lower_bound gives the first vertex not below v,
// which may be a different one, hence the equality test.
int32_t CRenderMesh::FindVertex(const CVector3F& v) const
{
    auto it = std::lower_bound(m_vertices.begin(), m_vertices.end(), v, VertexLess);
    if (it == m_vertices.end() || !VertexEqual(*it, v))
        return -1;
    return static_cast<int32_t>(it - m_vertices.begin());
}

void CRenderMesh::Draw(CRenderContext& context)
{
    if (&context.GetKit() != &m_kit || context.GetRenderer() == nullptr)
        return;
    CPluginRenderer* renderer = context.GetRenderer();
    // The vertex set is prepared before the render lock is taken; only the face set's draw runs
    // under it.
    if (m_pVertexSet != nullptr)
        m_pVertexSet->Prepare(renderer);
    std::lock_guard lock(m_kit.GetRenderLock());
    if (m_pFaceSet != nullptr)
        m_pFaceSet->Draw(renderer);
}

// Picks well-spread vertices so that the mapping made from them is stable. Degenerate contours
// give false: no vertices, all in one place, or all on one line. Holes are not looked at.
bool CRenderMesh::PickFaceVertices(int face, int32_t picked[3]) const
{
    // The run of face i starts after i face markers; its outer contour ends at the first marker.
    size_t start = 0;
    // With three-corner faces and no holes, face 1 starts at entry 4: the marker at 3 raises the
    // count to 1, and the step after it moves past the marker. An index beyond the last face runs
    // to the end and yields an empty run.
    for (int passed = 0; passed < face && start < m_indexes.size(); ++start)
        if (m_indexes[start] == kFaceMarker)
            ++passed;
    size_t end = start;
    while (end < m_indexes.size() && m_indexes[end] != kHoleMarker && m_indexes[end] != kFaceMarker)
        ++end;
    if (end == start)
        return false;
    auto vertex = [&](size_t at) { return m_vertices[m_indexes[at]]; };
    // The first vertex, the one farthest from it, then the one farthest from their line.
    const CVector3F first = vertex(start);
    size_t far = start;
    double best = 0.0;
    for (size_t i = start; i < end; ++i) {
        const double d = Dist2(vertex(i), first);
        // Strictly greater, so the earliest of equally distant vertices wins, and a NaN distance
        // is never chosen.
        if (d > best) {
            best = d;
            far = i;
        }
    }
    if (far == start)
        return false;
    const CVector3F second = vertex(far);
    const double ex = double(second.x) - first.x, ey = double(second.y) - first.y, ez = double(second.z) - first.z;
    size_t off = start;
    best = 0.0;
    for (size_t i = start; i < end; ++i) {
        if (i == far || i == start)
            continue;
        const CVector3F p = vertex(i);
        const double dx = double(p.x) - first.x, dy = double(p.y) - first.y, dz = double(p.z) - first.z;
        const double cx = ey * dz - ez * dy, cy = ez * dx - ex * dz, cz = ex * dy - ey * dx;
        // Squared length of the cross product of the edge to the second vertex and the vector to
        // p. The edge is the same for every p, so the largest value belongs to the point farthest
        // from the line, with no division or root needed.
        const double c = cx * cx + cy * cy + cz * cz;
        if (c > best) {
            best = c;
            off = i;
        }
    }
    if (off == start)
        return false;
    picked[0] = static_cast<int32_t>(m_indexes[start]);
    picked[1] = static_cast<int32_t>(m_indexes[far]);
    picked[2] = static_cast<int32_t>(m_indexes[off]);
    return true;
}

// Gives the face set three vertex indexes with their texture coordinates. If all three mapping
// points are mesh vertices, their coordinates go through unchanged; otherwise three vertices of
// the face are picked and theirs computed. With no usable triangle on either side, the face keeps
// the mapping it had.
void CRenderMesh::SetFaceMapping(int face, const TextureMapping* mapping)
{
    if (mapping == nullptr || !ValidFace(face) || m_pFaceSet == nullptr)
        return;
    const CVector3F points[3] = {CVector3F(mapping->points[0].x, mapping->points[0].y, mapping->points[0].z),
                                 CVector3F(mapping->points[1].x, mapping->points[1].y, mapping->points[1].z),
                                 CVector3F(mapping->points[2].x, mapping->points[2].y, mapping->points[2].z)};
    int32_t indexes[3];
    float uv[6];
    bool own = true;
    for (int k = 0; k < 3; ++k) {
        indexes[k] = FindVertex(points[k]);
        own = own && indexes[k] >= 0;
    }
    if (own) {
        for (int k = 0; k < 3; ++k) {
            uv[2 * k] = mapping->points[k].u;
            uv[2 * k + 1] = mapping->points[k].v;
        }
        m_pFaceSet->SetMapping(face, indexes, uv);
        return;
    }
    if (!PickFaceVertices(face, indexes))
        return;
    // The mapping's points are not vertices of the mesh: the picked vertices take their
    // coordinates from the mapping's affine map.
    auto sub = [](const CVector3F& a, const CVector3F& b) {
        return CVector3(double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z);
    };
    const CVector3 e1 = sub(points[1], points[0]);
    const CVector3 e2 = sub(points[2], points[0]);
    const CVector3 n = Cross(e1, e2);
    const double nn = LengthSquared(n);
    // Written as a negated test so that NaN is rejected along with collinear points, whose normal
    // has zero length and would divide by zero below.
    if (!(nn > 0.0))
        return;
    for (int k = 0; k < 3; ++k) {
        const CVector3 d = sub(m_vertices[size_t(indexes[k])], points[0]);
        // a and b are the vertex's weights along e1 and e2. With points (0,0,0), (2,0,0), (0,2,0)
        // and vertex (1,1,0), n is (0,0,4) and nn is 16, so both weights are 8/16 = 0.5. If u is
        // 0, 1, 0 at the points, the vertex gets u = 0.5. A part of d along n does not affect the
        // result.
        const double a = Dot(Cross(d, e2), n) / nn;
        const double b = Dot(Cross(e1, d), n) / nn;
        const TextureMapPoint* m = mapping->points;
        uv[2 * k] = static_cast<float>(m[0].u + a * (m[1].u - m[0].u) + b * (m[2].u - m[0].u));
        uv[2 * k + 1] = static_cast<float>(m[0].v + a * (m[1].v - m[0].v) + b * (m[2].v - m[0].v));
    }
    m_pFaceSet->SetMapping(face, indexes, uv);
}

void CRenderMesh::SetFaceColor(int face, uint8_t r, uint8_t g, uint8_t b)
{
    CPluginMaterial* material = FaceMaterial(face);
    if (material == nullptr)
        return;
    // Maps 0..255 onto 0..1, so 51 becomes 0.2 and 255 exactly 1.
    const float rgb[3] = {r / 255.0f, g / 255.0f, b / 255.0f};
    material->SetColor(rgb);
}

void CRenderMesh::SetFaceSecondColor(int face, bool on, uint8_t r, uint8_t g, uint8_t b)
{
    CPluginMaterial* material = FaceMaterial(face);
    if (material == nullptr)
        return;
    material->SetSecondColorOn(on ? 1 : 0);
    // When switched off, the colour arguments are ignored and the material's second colour is left
    // as it was.
    if (on) {
        const float rgb[3] = {r / 255.0f, g / 255.0f, b / 255.0f};
        material->SetSecondColor(rgb);
    }
}

void CRenderMesh::SetFaceTexture(int face, TextureHandle texture)
{
    CPluginMaterial* material = FaceMaterial(face);
    if (material == nullptr)
        return;
    // The render lock is held from the lookup until the material holds the image source: the
    // loader drops a device texture (one whose file another entry already shows) only under
    // this lock, so the source cannot go between the two.
    std::lock_guard lock(m_kit.GetRenderLock());
    // Set even if no image source is found below, and never cleared, not even by a null texture.
    // The release store pairs with the acquire load in MayBeTextured, which reads the flag without
    // the render lock.
    if (texture != nullptr)
        m_bTextured.store(true, std::memory_order_release);
    CPluginImageSource* source = nullptr;
    const CDeviceTextureLookup lookup = GetDeviceTextureLookup();
    if (texture != nullptr && lookup.imageSource != nullptr)
        source = lookup.imageSource(texture, m_kit);
    // A null source is passed on too, which is how a null or unavailable texture replaces an
    // earlier one.
    material->SetTexture(source);
}

void CRenderMesh::SetFaceMask(int face, const uint8_t* mask)
{
    CPluginMaterial* material = FaceMaterial(face);
    if (material == nullptr)
        return;
    material->SetMaskOn(mask != nullptr ? 1 : 0);
    if (mask != nullptr)
        material->SetMask(mask);
}

void CRenderMesh::SetFaceHighlight(int face, bool on)
{
    CPluginMaterial* material = FaceMaterial(face);
    if (material == nullptr)
        return;
    // All three values are written in both states, so switching off restores exactly what the
    // constructor set.
    material->SetHighlight3(on ? 0 : 1);
    material->SetHighlight1(on ? 16 : -4);
    material->SetHighlight2(on ? 0 : 12);
}

void CRenderMesh::UpdateMaterials()
{
    for (CPluginMaterial* material : m_materials)
        if (material != nullptr)
            material->Update();
}

// Frames --------------------------------------------------------------------------------------

CRenderFrames::CRenderFrames(CRenderKit& kit, const CPictureNode& picture) : m_kit(kit)
{
    m_nFrameCount = picture.GetFrameCount();
    // Filled with nulls first: a frame skipped by any test in the loop keeps its place, and frame
    // numbers still match the list.
    m_materials.assign(size_t(m_nFrameCount), nullptr);
    const CDeviceTextureLookup lookup = GetDeviceTextureLookup();
    for (int i = 0; i < m_nFrameCount; ++i) {
        TextureHandle handle = picture.GetFrameHandles()[size_t(i)];
        if (handle == nullptr || lookup.imageSource == nullptr)
            continue;
        // Held until the material holds the image source (see CRenderMesh::SetFaceTexture).
        std::lock_guard frameLock(kit.GetRenderLock());
        CPluginImageSource* source = lookup.imageSource(handle, kit);
        if (source == nullptr)
            continue;
        auto* material = CreateObjectOf<CPluginMaterial>(kit, kRenderInterfaceMaterial);
        if (material == nullptr)
            continue;
        material->Setup(2);
        material->SetOption(0);
        material->SetSecondColorOn(0);
        material->SetHighlight3(1);
        {
            std::lock_guard lock(kit.GetRenderLock());
            material->SetTexture(source);
            // The update follows the binding, so it works on a material that already has its
            // texture.
            material->Update();
        }
        m_materials[size_t(i)] = material;
    }
    m_kit.AddRef();
}

// Materials are released under the render lock and the kit reference afterwards, in the same order
// as in ~CRenderMesh.
CRenderFrames::~CRenderFrames()
{
    {
        std::lock_guard lock(m_kit.GetRenderLock());
        for (CPluginMaterial* material : m_materials)
            ReleaseRenderObject(material);
    }
    m_materials.clear();
    m_kit.Release();
}

CPluginMaterial* CRenderFrames::GetMaterial(int frame) const
{
    // An out-of-range frame also gives null, so callers have a single case to test.
    return frame >= 0 && frame < m_nFrameCount ? m_materials[size_t(frame)] : nullptr;
}
