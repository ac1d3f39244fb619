// A sequence of reads drawn from the first bytes runs over the rest of the input; it must end
// in success or CUserException and never read outside the input.

#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t opCount = data[0] % 32;
    if (size < 1 + opCount)
        return 0;
    std::span<const uint8_t> ops(data + 1, opCount);
    CBinaryReader r(std::span<const uint8_t>(data + 1 + opCount, size - 1 - opCount));
    try {
        for (uint8_t op : ops) {
            switch (op % 14) {
            case 0: r.ReadU8(); break;
            case 1: r.ReadU16(); break;
            case 2: r.ReadU32(); break;
            case 3: r.ReadU64(); break;
            case 4: r.ReadI16(); break;
            case 5: r.ReadI32(); break;
            case 6: r.ReadFloat(); break;
            case 7: r.ReadDouble(); break;
            case 8: r.ReadString(); break;
            case 9: r.ReadCount(1 + op / 14); break;
            case 10: {
                const uint32_t n = r.ReadCount(8);
                for (uint32_t i = 0; i < n; ++i)
                    r.ReadDouble();
                break;
            }
            case 11: r.ReadByteVector(op / 14); break;
            case 12: r.Skip(op / 14); break;
            case 13: r.RequireElements(r.ReadU32(), 2); break;
            }
        }
    } catch (const CUserException&) {
    }
    return 0;
}
