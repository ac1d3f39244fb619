// A face built from the input (vertex count and coordinates, NaN, infinities and huge values
// included), tiling values, pins and a run of drag moves and transforms: the default, fitted
// and edited mappings never hold a coordinate that is not finite, and nothing crashes.

#include "texmap/DefaultMapping.h"
#include "texmap/TilingSettings.h"
#include "texmap/TxmOperations.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class CInput {
public:
    // Keeps only the pointer, so the fuzzer's buffer must outlive the reader. Once the bytes run
    // out, Byte and Double both return zero instead of failing.
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Takes the raw bit pattern, so NaN and infinities come through. With 11 bytes left, one call
    // reads 8; the next finds 3, drops them and returns 0.0.
    double Double()
    {
        double value = 0.0;
        // m_at never passes m_size, so the unsigned subtraction cannot wrap.
        if (m_size - m_at >= sizeof value) {
            std::memcpy(&value, m_data + m_at, sizeof value);
            m_at += sizeof value;
        } else {
            m_at = m_size;
        }
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Check(const TextureMapping& mapping)
{
    for (const TextureMapPoint& p : mapping.points)
        if (!std::isfinite(p.u) || !std::isfinite(p.v))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput in(data, size);
    TilingSettings tiling;
    tiling.dTileSmpt = in.Double();
    tiling.dTileTmpt = in.Double();
    SetTilingSettings(tiling);

    CFace face;
    // Gives 0 to 11 vertices, so empty faces and faces with fewer than three points are tried as
    // well.
    const int count = in.Byte() % 12;
    for (int i = 0; i < count; ++i) {
        const double x = in.Double(), y = in.Double(), z = in.Double();
        face.m_outer.m_vertices.push_back({x, y, z});
    }
    int idx[3];
    ChooseMappingVertices(face.m_outer, idx);
    // With no vertices there is no upper bound to hold an index to, so only negative ones abort.
    for (int i : idx)
        if (i < 0 || (count > 0 && i >= count))
            std::abort();
    // Braced initializers are evaluated left to right, which fixes the order in which the
    // coordinates take their bytes.
    const CFrame camera{{in.Double(), in.Double(), in.Double()}, kUnitX, kUnitY, kUnitZ};
    MakeDefaultMapping(face, (in.Byte() & 1) ? &camera : nullptr);
    if (!face.m_pMapping)
        return 0;
    Check(*face.m_pMapping);
    TextureMapping& mapping = *face.m_pMapping;

    CUv pins[2] = {{in.Double(), in.Double()}, {in.Double(), in.Double()}};
    CUv start{in.Double(), in.Double()};
    // Each pass takes at least the op byte, so the loop ends on any input.
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        const CUv m{in.Double(), in.Double()};
        // The flags share the byte with the operation: 0x21 is 33, so 33 % 11 picks case 0 with a
        // clear and b set.
        const BOOL a = op & 0x10, b = op & 0x20;
        switch (op % 11) {
        case 0: DragTranslate(mapping, start, m, a, b); break;
        // The last argument becomes true when both bits are clear, so at least one of the two
        // flags is set.
        case 1: DragAroundPin(mapping, start, m, pins[0], a, b || !a); break;
        case 2: DragAcrossPinLine(mapping, start, m, pins[0], pins[1], a, b || !a); break;
        case 3: ScaleMapping(mapping, a, b ? &pins[0] : nullptr); break;
        case 4: OrthogonalizeMapping(mapping); break;
        case 5: InvertMapping(mapping, pins[0]); break;
        case 6: RotateMapping(mapping, pins[0]); break;
        case 7: MirrorMapping(mapping, pins[0], pins[1]); break;
        case 8: AlignMapping(mapping, pins, a); break;
        case 9: start = m; break;
        default:
            // The fitted mapping is a separate object, which the check after the switch does not
            // reach.
            if (auto fitted = BuildFittedMapping(mapping, camera, face, kIdentityFrame))
                Check(*fitted);
            break;
        }
        Check(mapping);
    }
    return 0;
}
