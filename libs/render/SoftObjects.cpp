/*
 * Stores what the host sets on materials, vertex sets, face sets and lights, and hands it to the
 * renderer. Draw is where it comes together: it locks the face set, then the vertex set, then the
 * material list, and calls DrawFaces inside those locks. A material keeps its plain values in
 * atomics, so setters and drawing threads share no lock except the one around the texture pointer.
 * Except for lights, objects are held through shared pointers, so one that the host destroys lives
 * on while another still uses it.
 */
#include "libs/render/SoftObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

namespace {

// The negated test also sends NaN to 0, and with the upper test it keeps the conversion in range,
// as converting an out-of-range float is undefined. 0.5 gives 127.5 + 0.5 = 128.
uint32_t ColorByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint32_t>(value * 255.0f + 0.5f);
}

// The object, shared, when it is one of ours; null for none or an object of another library.
template <class Ours, class Interface>
std::shared_ptr<Ours> ShareOurs(Interface* object)
{
    // The new pointer joins the ownership the object already has, so whoever stores it keeps the
    // object alive after the host's Destroy.
    auto* ours = dynamic_cast<Ours*>(object);
    return ours != nullptr ? ours->shared_from_this() : nullptr;
}

// The renderer when it is ours. CSoftRenderer is final, so comparing the exact type answers
// what a dynamic_cast would, without its walk of the type hierarchy on every draw.
CSoftRenderer* OurRenderer(CPluginRenderer* renderer)
{
    // The null test has to come first, because typeid on a dereferenced null pointer throws.
    if (renderer == nullptr || typeid(*renderer) != typeid(CSoftRenderer))
        return nullptr;
    return static_cast<CSoftRenderer*>(renderer);
}

} // namespace

// Expects three readable floats; the setters test for null before they call it. The top byte is
// 0xFF, so {1, 0.5, 0} packs to 0xFFFF8000.
uint32_t PackColor(const float* rgb)
{
    return 0xFF000000u | ColorByte(rgb[0]) << 16 | ColorByte(rgb[1]) << 8 | ColorByte(rgb[2]);
}

// Material ------------------------------------------------------------------------------------

std::atomic<uint64_t> CSoftMaterial::s_textureBindings{0};

CSoftMaterial* CSoftMaterial::Create()
{
    return AdoptSelf(new (std::nothrow) CSoftMaterial);
}

void CSoftMaterial::Destroy()
{
    // Gives up the object's reference to itself when the local goes out of scope. The object is
    // deleted then, unless a material list or a running call still shares it.
    std::shared_ptr<CSoftMaterial> self = std::move(m_self);
}

void CSoftMaterial::Setup(int value)
{
    m_setup.store(value, std::memory_order_relaxed);
}

void CSoftMaterial::SetTexture(CPluginImageSource* source)
{
    // Binding shares the source; no pixels are copied. A source of another library binds none.
    std::shared_ptr<CSoftImageSource> shared = ShareOurs<CSoftImageSource>(source);
    CSoftImageSource* ours = shared.get();
    {
        std::lock_guard lock(m_textureLock);
        // After the swap the local holds the former texture, which is thus released after the lock
        // and not under it.
        std::swap(m_texture, shared);
        // Mirrors whether m_texture is set, so that readers can skip the lock for an untextured
        // material.
        m_textured.store(m_texture != nullptr, std::memory_order_release);
    }
    // Counted after the store: a list that reads the new count reads the texture too.
    if (ours != nullptr) {
        // Raising the count makes material lists drop a remembered "untextured" answer. Unbinding
        // needs no count, as it cannot make such an answer wrong.
        s_textureBindings.fetch_add(1, std::memory_order_acq_rel);
        ours->GetPicture(); // asks for the picture when the source has none yet
    }
}

// Takes a copy of the current settings for drawing. Each value is read whole, but a setter running
// at the same time may leave old and new values mixed in one copy. The picture stays null when
// there is no texture or its picture has not arrived.
CSoftAppearance CSoftMaterial::GetAppearance()
{
    CSoftAppearance look;
    look.color = m_color.load(std::memory_order_relaxed);
    look.secondColor = m_secondColor.load(std::memory_order_relaxed) & 0xFFFFFFu;
    look.secondColorOn = m_secondColorOn.load(std::memory_order_relaxed) != 0;
    const uint64_t mask = m_mask.load(std::memory_order_relaxed);
    // The eight mask bytes travel in one atomic word so that a reader never sees half a mask;
    // copying bytes on both sides keeps their order on any processor.
    std::memcpy(look.mask, &mask, 8);
    look.maskOn = m_maskOn.load(std::memory_order_relaxed) != 0;
    // Of the three highlight values the last alone decides, and it must equal kHighlightOn; other
    // non-zero values do not count.
    look.highlight = m_highlight[2].load(std::memory_order_relaxed) == kHighlightOn;
    if (!m_textured.load(std::memory_order_acquire))
        return look;
    std::shared_ptr<CSoftImageSource> texture;
    {
        std::lock_guard lock(m_textureLock);
        // Copied under the lock and used outside it, because GetPicture may call back into the
        // host, which must not happen with m_textureLock held.
        texture = m_texture;
    }
    if (texture)
        look.picture = texture->GetPicture();
    return look;
}

// Takes the same path as GetAppearance but drops the picture, for the sake of the request alone.
// Nothing is sent when the picture is present or already asked for.
void CSoftMaterial::AskForMissingPicture()
{
    if (!m_textured.load(std::memory_order_acquire))
        return;
    std::shared_ptr<CSoftImageSource> texture;
    {
        std::lock_guard lock(m_textureLock);
        texture = m_texture;
    }
    if (texture)
        texture->GetPicture();
}

// A null pointer keeps the former colour. Relaxed order is enough because no other data is
// published through this value.
void CSoftMaterial::SetColor(const float* rgb)
{
    if (rgb != nullptr)
        m_color.store(PackColor(rgb), std::memory_order_relaxed);
}

void CSoftMaterial::SetHighlight1(int value)
{
    m_highlight[0].store(value, std::memory_order_relaxed);
}

void CSoftMaterial::SetHighlight2(int value)
{
    m_highlight[1].store(value, std::memory_order_relaxed);
}

void CSoftMaterial::SetHighlight3(int value)
{
    m_highlight[2].store(value, std::memory_order_relaxed);
}

void CSoftMaterial::SetSecondColor(const float* rgb)
{
    if (rgb != nullptr)
        m_secondColor.store(PackColor(rgb), std::memory_order_relaxed);
}

void CSoftMaterial::SetSecondColorOn(int on)
{
    m_secondColorOn.store(on, std::memory_order_relaxed);
}

void CSoftMaterial::SetMask(const uint8_t* mask)
{
    if (mask == nullptr)
        return;
    uint64_t bits = 0;
    std::memcpy(&bits, mask, 8);
    m_mask.store(bits, std::memory_order_relaxed);
}

void CSoftMaterial::SetMaskOn(int on)
{
    m_maskOn.store(on, std::memory_order_relaxed);
}

void CSoftMaterial::SetOption(int value)
{
    m_option.store(value, std::memory_order_relaxed);
}

// Setters store at once and GetAppearance reads the current values, so no work is left for this
// call.
void CSoftMaterial::Update() {}

// Material list -------------------------------------------------------------------------------

CSoftMaterialList* CSoftMaterialList::Create()
{
    return AdoptSelf(new (std::nothrow) CSoftMaterialList);
}

void CSoftMaterialList::Destroy()
{
    std::shared_ptr<CSoftMaterialList> self = std::move(m_self);
}

// Reserves room without changing the list's length, which grows through Append. A failed
// reservation is ignored because Append allocates for itself. The sign is tested first, as a
// negative count would turn into a huge size_t.
void CSoftMaterialList::SetCount(int count)
{
    std::lock_guard lock(m_lock);
    if (count > 0 && size_t(count) <= CSoftFaceSet::kMaxIndexes) {
        try {
            m_materials.reserve(size_t(count));
        } catch (const std::bad_alloc&) {
        }
    }
}

void CSoftMaterialList::Append(CPluginMaterial* material)
{
    // A material of another library takes a place but has no colour of ours.
    std::shared_ptr<CSoftMaterial> shared = ShareOurs<CSoftMaterial>(material);
    std::lock_guard lock(m_lock);
    if (m_materials.size() >= CSoftFaceSet::kMaxIndexes)
        return;
    try {
        // A null entry is stored as well: material i belongs to face i, and leaving one out would
        // shift the later materials by a face.
        m_materials.push_back(std::move(shared));
    } catch (const std::bad_alloc&) {
    }
    // The new material may have a texture, so the remembered answer no longer holds.
    m_untexturedKnown = false;
}

// Remembers a "no" together with the binding count it was found at, and scans again once the count
// differs: a "no" found at 5 is dropped when a binding makes it 6. It uses fields that Append
// changes under m_lock but does not lock, so the caller must hold m_lock.
bool CSoftMaterialList::MayBeTextured()
{
    // Read before the scan: a texture bound during the scan then leaves the remembered count
    // behind, and the next call looks again.
    const uint64_t bindings = CSoftMaterial::TextureBindings();
    if (m_untexturedKnown && m_untexturedAt == bindings)
        return false;
    for (const std::shared_ptr<CSoftMaterial>& material : m_materials)
        if (material && material->IsTextured()) {
            m_untexturedKnown = false;
            return true;
        }
    m_untexturedKnown = true;
    m_untexturedAt = bindings;
    return false;
}

// Vertex set ----------------------------------------------------------------------------------

CSoftVertexSet* CSoftVertexSet::Create()
{
    return AdoptSelf(new (std::nothrow) CSoftVertexSet);
}

void CSoftVertexSet::Destroy()
{
    std::shared_ptr<CSoftVertexSet> self = std::move(m_self);
}

// Builds a new data block and swaps the pointer, so whoever holds the former block keeps it
// unchanged. Null, empty or oversized input, or a failed allocation, leaves the set without
// vertices, and Draw then draws nothing. Bounds and id must be filled in before the swap, since
// the block is shared as const afterwards.
void CSoftVertexSet::SetVertices(const float* xyz, int count)
{
    std::shared_ptr<CSoftVertexData> data;
    if (xyz != nullptr && count > 0 && size_t(count) <= CSoftFaceSet::kMaxIndexes) {
        try {
            data = std::make_shared<CSoftVertexData>();
            data->xyz.assign(xyz, xyz + 3 * size_t(count));
            data->Bound();
            data->id = CSoftVertexData::NewId();
        } catch (const std::bad_alloc&) {
            data.reset();
        }
    }
    std::lock_guard lock(m_lock);
    m_data = std::move(data);
}

void CSoftVertexSet::Prepare(CPluginRenderer* renderer)
{
    auto* ours = OurRenderer(renderer);
    if (ours != nullptr)
        WithData([&](const std::shared_ptr<const CSoftVertexData>& data) { ours->PrepareVertices(data); });
}

// Face set ------------------------------------------------------------------------------------

CSoftFaceSet* CSoftFaceSet::Create()
{
    CSoftFaceSet* faceSet = AdoptSelf(new (std::nothrow) CSoftFaceSet);
    if (faceSet != nullptr)
        faceSet->m_faces.indexLimit = 0; // no index yet: kept from here on
    return faceSet;
}

void CSoftFaceSet::Destroy()
{
    std::shared_ptr<CSoftFaceSet> self = std::move(m_self);
}

void CSoftFaceSet::SetCounts(int faces, int holes, int indexCount)
{
    std::lock_guard lock(m_lock);
    try {
        // One entry more than there are faces, because the contours of a face lie between two
        // neighbouring entries. These reservations save reallocation; the Add calls work without
        // them.
        if (faces > 0 && size_t(faces) < kMaxIndexes)
            m_faces.faceContours.reserve(size_t(faces) + 1);
        if (faces > 0 && holes >= 0 && size_t(faces) + size_t(holes) < kMaxIndexes)
            m_faces.contours.reserve(size_t(faces) + size_t(holes));
        if (indexCount > 0 && size_t(indexCount) <= kMaxIndexes)
            m_faces.indexes.reserve(size_t(indexCount));
    } catch (const std::bad_alloc&) {
    }
}

// Adds a contour completely or not at all; the caller holds m_lock. indexLimit is one past the
// largest index so far: indexes 4, 7, 2 raise it from 0 to 8. A negative index sets it to
// kUnchecked, which later contours do not undo.
bool CSoftFaceSet::AppendContour(const int32_t* indexes, int n)
{
    if (indexes == nullptr || n < 0 || m_faces.indexes.size() + size_t(n) > kMaxIndexes ||
        m_faces.contours.size() >= kMaxIndexes)
        return false;
    try {
        const uint32_t first = static_cast<uint32_t>(m_faces.indexes.size());
        m_faces.contours.push_back({first, static_cast<uint32_t>(n)});
        try {
            m_faces.indexes.insert(m_faces.indexes.end(), indexes, indexes + n);
        } catch (const std::bad_alloc&) {
            // Takes back the contour record, which would otherwise point at indexes that were
            // never stored.
            m_faces.contours.pop_back();
            return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The contour lies within the indexes; a negative index leaves every draw checking them.
    for (int i = 0; i < n && m_faces.indexLimit != CSoftFaceData::kUnchecked; ++i)
        m_faces.indexLimit = indexes[i] < 0 ? CSoftFaceData::kUnchecked
                                            : std::max(m_faces.indexLimit, uint32_t(indexes[i]) + 1);
    return true;
}

void CSoftFaceSet::AddContour(const int32_t* indexes, int n)
{
    std::lock_guard lock(m_lock);
    try {
        // Room is made first so that the push_back below cannot fail. A contour stored without its
        // face entry would be taken into the next face.
        m_faces.faceContours.reserve(m_faces.faceContours.size() + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (AppendContour(indexes, n))
        m_faces.faceContours.push_back(static_cast<uint32_t>(m_faces.contours.size()));
}

void CSoftFaceSet::AddHole(const int32_t* indexes, int n)
{
    std::lock_guard lock(m_lock);
    if (m_faces.faceContours.size() < 2)
        return; // no face to hold the hole
    // Moves the end of the last face past the new contour. A face with one hole followed by a
    // plain face appends the entries 2 and 3.
    if (AppendContour(indexes, n))
        m_faces.faceContours.back() = static_cast<uint32_t>(m_faces.contours.size());
}

void CSoftFaceSet::SetMapping(int face, const int32_t* vertexes, const float* uv)
{
    if (vertexes == nullptr || uv == nullptr || face < 0)
        return;
    std::lock_guard lock(m_lock);
    CSoftMapping mapping{face, {vertexes[0], vertexes[1], vertexes[2]}, {}};
    std::memcpy(mapping.uv, uv, sizeof mapping.uv);
    // A face has one mapping at most, and a later call replaces it. The face number is not
    // compared with the faces added so far, so a mapping may come before its face.
    for (CSoftMapping& old : m_mappings) {
        if (old.face == face) {
            old = mapping;
            return;
        }
    }
    if (m_mappings.size() >= kMaxIndexes)
        return;
    try {
        m_mappings.push_back(mapping);
    } catch (const std::bad_alloc&) {
    }
}

void CSoftFaceSet::SetVertexSet(CPluginVertexSet* vertices)
{
    // Null or a vertex set of another library detaches the current one, after which Draw does
    // nothing.
    std::shared_ptr<CSoftVertexSet> shared = ShareOurs<CSoftVertexSet>(vertices);
    std::lock_guard lock(m_lock);
    m_vertexSet = std::move(shared);
}

void CSoftFaceSet::SetMaterialList(CPluginMaterialList* materials)
{
    std::shared_ptr<CSoftMaterialList> shared = ShareOurs<CSoftMaterialList>(materials);
    std::lock_guard lock(m_lock);
    m_materialList = std::move(shared);
}

void CSoftFaceSet::SetOption10(int value)
{
    std::lock_guard lock(m_lock);
    m_options[0] = value;
}

void CSoftFaceSet::SetOption12(int value)
{
    std::lock_guard lock(m_lock);
    m_options[1] = value;
}

void CSoftFaceSet::SetOption13(int value)
{
    std::lock_guard lock(m_lock);
    m_options[2] = value;
}

// The locks stay held until DrawFaces returns, because it gets references to the faces, mappings
// and materials themselves; setters on these objects wait until then.
void CSoftFaceSet::Draw(CPluginRenderer* renderer)
{
    auto* ours = OurRenderer(renderer);
    if (ours == nullptr)
        return;
    std::lock_guard lock(m_lock);
    if (!m_vertexSet)
        return;
    // Lock order: face set, vertex set, material list.
    m_vertexSet->WithData([&](const std::shared_ptr<const CSoftVertexData>& vertices) {
        // Null when no vertices were set or the last SetVertices could not use its input.
        if (!vertices)
            return;
        if (m_materialList)
            m_materialList->WithMaterials(
                [&](std::span<const std::shared_ptr<CSoftMaterial>> materials, bool mayBeTextured) {
                    ours->DrawFaces(m_faces, vertices, materials, m_mappings, mayBeTextured);
                });
        else
            ours->DrawFaces(m_faces, vertices, {}, m_mappings);
    });
}

// Light ---------------------------------------------------------------------------------------

CSoftLight* CSoftLight::Create()
{
    return new (std::nothrow) CSoftLight;
}

// Nothing here takes shared ownership of a light, so it is deleted at once and the host's pointer
// ends with this call.
void CSoftLight::Destroy()
{
    delete this;
}

void CSoftLight::Setup(int value)
{
    m_setup = value;
}

// Does not inform the renderer, which gets the direction in BeginFrame. A null pointer keeps the
// former direction.
void CSoftLight::SetDirection(const float* direction)
{
    if (direction != nullptr)
        std::memcpy(m_direction, direction, sizeof m_direction);
}

void CSoftLight::BeginFrame(CPluginRenderer* renderer)
{
    auto* ours = OurRenderer(renderer);
    if (ours != nullptr)
        ours->SetLightDirection(m_direction);
}

void CSoftLight::EndFrame(CPluginRenderer*) {}
