// Drives one renderer of our plug-in with arbitrary geometry, frames, sizes, fields of view,
// front clips and frame depths: scene files reach the plug-in with their numbers unchanged. Image
// sources get arbitrary header values and bits (the image library and the painter hand images
// over), and faces arbitrary mappings, masks, second colours and highlights.
#include "libs/render/RenderPlugin.h"

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstring>
#include <vector>

// Builds a set of plug-in objects through the kit, fills them from the input and draws one frame
// with them. CInput hands out values in order, so each one read decides what the later bytes mean.
// Faces refer to the vertex set, the material list and image sources, and each contour gets a
// material in the same step, which keeps both in the same order. The frame is begun, drawn and
// ended before its buffer is locked and read, and each created object is released once through its
// reference count.
extern "C" void* getDllFeature(const char* name);

namespace {

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Takes the next bytes as a T. With too few left it returns zero and drops the rest: with
    // three bytes left, a float reads as 0 and Empty() becomes true, which also ends the drawing
    // loop below.
    template <class T>
    T Take()
    {
        T value{};
        if (m_size - m_pos >= sizeof(T)) {
            std::memcpy(&value, m_data + m_pos, sizeof(T));
            m_pos += sizeof(T);
        } else {
            m_pos = m_size;
        }
        return value;
    }
    bool Empty() const { return m_pos >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Gives up one reference and destroys the object when that was the last, so an object still held
// elsewhere lives on. Null is ignored, which lets a source released early pass through here again.
void Release(CPluginObject* object)
{
    if (object != nullptr && --object->refCount == 0)
        object->Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput in(data, size);
    // The kit is only borrowed and is not released here, unlike the objects it creates.
    auto* kit = static_cast<CPluginKit*>(getDllFeature(kFeatureKit));
    auto* renderer = static_cast<CPluginRenderer*>(kit->Create(kRenderInterfaceRenderer));
    auto* vertices = static_cast<CPluginVertexSet*>(kit->Create(kRenderInterfaceVertexSet));
    auto* faces = static_cast<CPluginFaceSet*>(kit->Create(kRenderInterfaceFaceSet));
    auto* list = static_cast<CPluginMaterialList*>(kit->Create(kRenderInterfaceMaterialList));
    auto* light = static_cast<CPluginLight*>(kit->Create(kRenderInterfaceLight));
    std::vector<CPluginMaterial*> materials;

    // Sizes stay small so that each input runs fast; the renderer's own limits are tested apart.
    int width = in.Take<uint8_t>() % 70 - 2;
    // Heights run from -2 to 47 and widths from -2 to 67, so zero and negative sizes also reach
    // SetSize.
    int height = in.Take<uint8_t>() % 50 - 2;
    renderer->SetSize(&width, &height, 0, 0, 1);
    renderer->SetFieldOfView(in.Take<float>());
    renderer->SetFrontClip(in.Take<float>());
    const int depth = in.Take<uint8_t>() % 40;
    float frame[12];
    for (float& value : frame)
        value = in.Take<float>();
    float direction[3];
    for (float& value : direction)
        value = in.Take<float>();
    light->SetDirection(direction);

    const int vertexCount = in.Take<uint8_t>();
    // The three spare floats keep data() usable as a pointer when there are no vertices.
    std::vector<float> xyz(size_t(vertexCount) * 3 + 3);
    for (int i = 0; i < vertexCount * 3; ++i)
        xyz[size_t(i)] = in.Take<float>();
    vertices->SetVertices(xyz.data(), vertexCount);
    faces->SetVertexSet(vertices);
    faces->SetMaterialList(list);
    faces->SetCounts(in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>());

    // A picture: any header values, bits as many as those values describe (the callers'
    // contract), drawn from the input; a second source shares it.
    auto* source = static_cast<CPluginImageSource*>(kit->Create(kRenderInterfaceImageSource));
    auto* sharer = static_cast<CPluginImageSource*>(kit->Create(kRenderInterfaceImageSource));
    {
        const int bitChoices[] = {8, 16, 24, 32, 0, 1, 4, 15, 33, -8};
        int imageWidth = in.Take<int16_t>() % 70;
        int imageHeight = in.Take<int16_t>() % 70;
        const uint8_t special = in.Take<uint8_t>();
        // The remainder above only gives -69 to 69, so this extreme height needs its own case. As
        // 0xFF has its low bit set, it comes with a null colour table.
        if (special == 0xFF)
            imageHeight = INT32_MIN;
        const int bitCount = bitChoices[in.Take<uint8_t>() % 10];
        const int colorsUsed = in.Take<int16_t>();
        std::vector<uint8_t> table(1024);
        for (size_t i = 0; i < table.size() && !in.Empty(); i += 4)
            table[i] = in.Take<uint8_t>();
        // INT32_MIN cannot be negated in an int, so it counts as no rows.
        const int rows = imageHeight == INT32_MIN ? 0 : (imageHeight < 0 ? -imageHeight : imageHeight);
        // Rows are sized for 32 bits per pixel whatever depth was chosen: a width of 10 gives (320
        // + 31) / 32 * 4 = 40 bytes. Shallower pictures have room to spare.
        const size_t pitch = imageWidth > 0 ? (size_t(imageWidth) * 32 + 31) / 32 * 4 : 0;
        std::vector<uint8_t> bits(pitch * size_t(rows) + 1);
        const size_t fill = in.Take<uint8_t>();
        // One input byte makes the whole pattern. The odd factor keeps neighbouring bytes
        // different: a fill of 2 gives 62, 65, 68 and so on.
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<uint8_t>(fill * 31 + i * (fill | 1));
        source->SetImage(bits.data(), imageWidth, imageHeight, bitCount, (special & 1) ? nullptr : table.data(),
                         colorsUsed);
        sharer->ShareImage(source);
    }
    const bool releaseEarly = in.Take<uint8_t>() & 1;

    // Each round spends input on a kind and a count, so the loop ends.
    while (!in.Empty()) {
        const uint8_t kind = in.Take<uint8_t>();
        const int n = in.Take<uint8_t>() % 24;
        std::vector<int32_t> indexes(size_t(n) + 1);
        for (int i = 0; i < n; ++i) {
            // Mostly valid indexes, sometimes anything.
            int32_t raw = in.Take<int16_t>();
            // With bit 0x4000 set the value passes unchanged, negative ones included. Otherwise it
            // is folded into range: 25 with ten vertices becomes 5. Without vertices it becomes 0,
            // which is then no valid index either.
            indexes[size_t(i)] = (raw & 0x4000) ? raw : (vertexCount > 0 ? (raw & 0x3FFF) % vertexCount : 0);
        }
        // A hole may come before the first contour and brings no material with it.
        if (kind % 3 == 0) {
            faces->AddHole(indexes.data(), n);
        } else {
            faces->AddContour(indexes.data(), n);
            auto* material = static_cast<CPluginMaterial*>(kit->Create(kRenderInterfaceMaterial));
            float rgb[3] = {in.Take<float>(), 0.5f, 1.0f};
            material->SetColor(rgb);
            const uint8_t look = in.Take<uint8_t>();
            if (look & 1)
                material->SetTexture((look & 2) ? sharer : source);
            if (look & 4) {
                uint8_t mask[8];
                for (uint8_t& byte : mask)
                    byte = in.Take<uint8_t>();
                material->SetMask(mask);
                material->SetMaskOn(1);
            }
            if (look & 8) {
                float second[3] = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
                material->SetSecondColor(second);
                material->SetSecondColorOn(1);
            }
            material->SetHighlight3((look & 16) ? 0 : 1);
            if (look & 32) {
                int32_t mapVertexes[3];
                for (int32_t& index : mapVertexes) {
                    int32_t raw = in.Take<int16_t>();
                    index = (raw & 0x4000) ? raw : (vertexCount > 0 ? (raw & 0x3FFF) % vertexCount : 0);
                }
                float uv[6];
                for (float& value : uv)
                    value = in.Take<float>();
                // The new material is not yet in the vector, so its size is the number of the
                // contour just added: 0 for the first. Bit 64 sends an arbitrary number instead.
                faces->SetMapping((look & 64) ? in.Take<int16_t>() : static_cast<int>(materials.size()), mapVertexes, uv);
            }
            list->Append(material);
            // The vector keeps the pointers so that the reference from Create can be released
            // after drawing.
            materials.push_back(material);
        }
    }

    // The host may let go of its sources while materials still show them.
    Release(sharer);
    if (releaseEarly) {
        Release(source);
        // Cleared so that the release at the end does not give up a second reference.
        source = nullptr;
    }

    renderer->BeginFrame(0x20D);
    renderer->StartDrawing();
    renderer->SetModelView(frame);
    light->BeginFrame(renderer);
    vertices->Prepare(renderer);
    faces->Draw(renderer);
    light->EndFrame(renderer);
    renderer->EndFrame(depth);
    void* bits = nullptr;
    int pitch = 0, w = 0, h = 0, bpp = 0;
    if (renderer->LockFrame(&bits, &pitch, &w, &h, &bpp)) {
        // Touch the whole buffer so the sanitizers check its size.
        volatile uint8_t sum = 0;
        // The volatile sum keeps the compiler from dropping these reads.
        for (size_t i = 0; i < size_t(pitch) * size_t(h); ++i)
            sum = sum + static_cast<const uint8_t*>(bits)[i];
        renderer->UnlockFrame();
    }

    // Faces go before the vertex set and material list they were given, and the renderer goes
    // last.
    Release(faces);
    Release(vertices);
    Release(list);
    for (CPluginMaterial* material : materials)
        Release(material);
    Release(source);
    Release(light);
    Release(renderer);
    return 0;
}
