// The ".ctd" shape text reader on arbitrary bytes: it never crashes, a failure leaves an empty
// description, and whatever it accepts is a consistent description that writes and reads back.

#include "model/ShapeDescription.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CShapeDescription* shape = new CShapeDescription;
    if (shape->ReadText(text) == 0) {
        if (shape->GetPartCount() != 0 || !shape->m_name.empty())
            std::abort();
    } else {
        for (const CShapePart& part : shape->m_parts)
            if (!part.HasValidIndices() || part.m_vertices.empty() || part.m_faces.empty())
                std::abort();
        std::string written;
        if (!shape->FormatText(written, true))
            std::abort();
        CShapeDescription* back = new CShapeDescription;
        if (back->ReadText(written) != 1 || back->GetPartCount() != shape->GetPartCount() ||
            back->m_name != shape->m_name)
            std::abort();
        back->Release();
    }
    shape->Release();
    return 0;
}
