// The binary shape record reader on arbitrary bytes behind the bounded reader: it either
// raises CUserException with an empty description or gives a consistent one, and never reads
// out of bounds or allocates more than the input could describe.

#include "model/ShapeDescription.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBinaryReader in(std::span<const uint8_t>(data, size));
    CShapeDescription* shape = new CShapeDescription;
    try {
        shape->Serialize(in);
        for (const CShapePart& part : shape->m_parts)
            if (!part.HasValidIndices() || part.CountFaceIndices() != static_cast<int64_t>(part.m_indexPool.size()))
                std::abort();
        CBinaryWriter out;
        shape->Serialize(out);
    } catch (const CUserException&) {
        if (shape->GetPartCount() != 0 || !shape->m_name.empty())
            std::abort();
    }
    shape->Release();
    return 0;
}
