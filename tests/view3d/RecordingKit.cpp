/*
 * Stands in for a render plug-in and writes down what is asked of it. Create hands out fake
 * objects for the ids that the recorder allows, and each object turns the calls it receives into
 * text lines in the recorder's one shared log. The order of that log is thus the order of calls
 * across all objects, and Lines picks out those with a given start. The objects keep a reference
 * to the recorder, so it must outlive them.
 */
#include "tests/view3d/RecordingKit.h"

#include <algorithm>
#include <sstream>

namespace {

// Joins n values with commas, and gives an empty text for n = 0. The stream's default format keeps
// six significant digits, so 1.0f becomes "1" and small rounding differences do not reach the log.
std::string Floats(const float* v, int n)
{
    std::ostringstream text;
    for (int i = 0; i < n; ++i)
        text << (i ? "," : "") << v[i];
    return text.str();
}

std::string Ints(const int32_t* v, int n)
{
    std::ostringstream text;
    for (int i = 0; i < n; ++i)
        text << (i ? "," : "") << v[i];
    return text.str();
}

// Adds logging and a count of living objects to any of the plug-in interfaces. The count goes up
// in the constructor and down in Destroy, so a count above zero at the end of a test shows objects
// that were never destroyed.
template <class Base>
class CRecorded : public Base {
public:
    explicit CRecorded(CRecordingKit& kit) : m_kit(kit) { ++kit.liveObjects; }
    // Logs first, since the line needs the id and the recorder reference, which are gone after the
    // delete. Objects must come from new.
    void Destroy() override
    {
        Say("0()");
        --m_kit.liveObjects;
        delete this;
    }

protected:
    // Protected, so that code holding a recorded object cannot delete it directly and skip the log
    // line and the count.
    virtual ~CRecorded() = default;
    // A line is the object's id, a dot and the call: Destroy on an object with id 5 gives "5.0()".
    // The id needs this-> because it comes from a base that depends on the template parameter.
    void Say(const std::string& what) { m_kit.log.push_back(std::to_string(this->id) + "." + what); }
    CRecordingKit& m_kit;
};

class CRenderer final : public CRecorded<CPluginRenderer> {
public:
    using CRecorded::CRecorded;
    // The size arrives through pointers but is only read, so the caller keeps the size it asked
    // for.
    void SetSize(int* w, int* h, int a, int b, int c) override
    {
        Say("2(" + std::to_string(*w) + "," + std::to_string(*h) + "," + std::to_string(a) + "," + std::to_string(b) +
            "," + std::to_string(c) + ")");
    }
    void SetFieldOfView(float f) override { Say("3(" + Floats(&f, 1) + ")"); }
    void SetFrontClip(float d) override { Say("4(" + Floats(&d, 1) + ")"); }
    void SetBackground(const float* rgb) override { Say("6(" + Floats(rgb, 3) + ")"); }
    void BeginFrame(int flags) override { Say("7(" + std::to_string(flags) + ")"); }
    void StartDrawing() override { Say("8()"); }
    void EndFrame(int depth) override { Say("9(" + std::to_string(depth) + ")"); }
    int LockFrame(void** bits, int* pitch, int* width, int* height, int* bpp) override
    {
        // The outputs are filled from the recorder whatever lockResult is. The pixels are the
        // recorder's own buffer, not a copy, so it must not be resized while the caller uses the
        // pointer.
        Say("10()");
        *bits = m_kit.frame.data();
        *pitch = m_kit.lockPitch;
        *width = m_kit.lockWidth;
        *height = m_kit.lockHeight;
        *bpp = m_kit.lockBits;
        return m_kit.lockResult;
    }
    void UnlockFrame() override { Say("11()"); }
    void SetModelView(const float* f) override
    {
        std::array<float, 12> frame;
        std::copy(f, f + 12, frame.begin());
        // Keeps the twelve exact values beside the rounded text, for tests that calculate with the
        // matrix.
        m_kit.modelViews.push_back(frame);
        Say("17(" + Floats(f, 12) + ")");
    }
};

class CImageSource final : public CRecorded<CPluginImageSource> {
public:
    using CRecorded::CRecorded;
    // Only null or not null is logged, because an address would differ from run to run.
    void SetRequestCallback(RenderRequestCallback, void* entry) override { Say(entry ? "1(callback)" : "1(null)"); }
    void SetImage(const void*, int w, int h, int bits, const void*, int used) override
    {
        Say("2(" + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(bits) + "," + std::to_string(used) +
            ")");
    }
    void ShareImage(CPluginImageSource*) override { Say("3()"); }
};

class CMaterial final : public CRecorded<CPluginMaterial> {
public:
    using CRecorded::CRecorded;
    void Setup(int v) override { Say("1(" + std::to_string(v) + ")"); }
    void SetTexture(CPluginImageSource* s) override { Say(s ? "2(source)" : "2(null)"); }
    void SetColor(const float* rgb) override { Say("4(" + Floats(rgb, 3) + ")"); }
    void SetHighlight1(int v) override { Say("5(" + std::to_string(v) + ")"); }
    void SetHighlight2(int v) override { Say("6(" + std::to_string(v) + ")"); }
    void SetHighlight3(int v) override { Say("7(" + std::to_string(v) + ")"); }
    void SetSecondColor(const float* rgb) override { Say("8(" + Floats(rgb, 3) + ")"); }
    void SetSecondColorOn(int on) override { Say("10(" + std::to_string(on) + ")"); }
    void SetMask(const uint8_t* m) override
    {
        // Bytes are written in hex without leading zeros, so 0xF0, 0x0F starts the text with
        // "f0,f". Without the cast to int they would be printed as characters.
        std::ostringstream text;
        text << std::hex;
        for (int i = 0; i < 8; ++i)
            text << (i ? "," : "") << int(m[i]);
        Say("11(" + text.str() + ")");
    }
    void SetMaskOn(int on) override { Say("12(" + std::to_string(on) + ")"); }
    void SetOption(int v) override { Say("16(" + std::to_string(v) + ")"); }
    void Update() override { Say("23()"); }
};

class CMaterialList final : public CRecorded<CPluginMaterialList> {
public:
    using CRecorded::CRecorded;
    void SetCount(int n) override { Say("1(" + std::to_string(n) + ")"); }
    void Append(CPluginMaterial*) override { Say("3(material)"); }
};

class CVertexSet final : public CRecorded<CPluginVertexSet> {
public:
    using CRecorded::CRecorded;
    // Each vertex is three floats, so xyz must hold 3 x n values.
    void SetVertices(const float* xyz, int n) override { Say("1(" + std::to_string(n) + ":" + Floats(xyz, 3 * n) + ")"); }
    void Prepare(CPluginRenderer*) override { Say("2(renderer)"); }
};

class CFaceSet final : public CRecorded<CPluginFaceSet> {
public:
    using CRecorded::CRecorded;
    void SetCounts(int f, int h, int n) override
    {
        Say("1(" + std::to_string(f) + "," + std::to_string(h) + "," + std::to_string(n) + ")");
    }
    void AddContour(const int32_t* i, int n) override { Say("2(" + Ints(i, n) + ")"); }
    void AddHole(const int32_t* i, int n) override { Say("3(" + Ints(i, n) + ")"); }
    // A mapping has a fixed size: three vertex indices and three u, v pairs.
    void SetMapping(int face, const int32_t* v, const float* uv) override
    {
        Say("4(" + std::to_string(face) + ";" + Ints(v, 3) + ";" + Floats(uv, 6) + ")");
    }
    void SetVertexSet(CPluginVertexSet*) override { Say("6(vertices)"); }
    void SetMaterialList(CPluginMaterialList*) override { Say("8(materials)"); }
    void SetOption10(int v) override { Say("10(" + std::to_string(v) + ")"); }
    void SetOption12(int v) override { Say("12(" + std::to_string(v) + ")"); }
    void SetOption13(int v) override { Say("13(" + std::to_string(v) + ")"); }
    void Draw(CPluginRenderer*) override { Say("14(renderer)"); }
};

class CLight final : public CRecorded<CPluginLight> {
public:
    using CRecorded::CRecorded;
    void Setup(int v) override { Say("1(" + std::to_string(v) + ")"); }
    void SetDirection(const float* d) override { Say("4(" + Floats(d, 3) + ")"); }
    void BeginFrame(CPluginRenderer*) override { Say("8(renderer)"); }
    void EndFrame(CPluginRenderer*) override { Say("9(renderer)"); }
};

} // namespace

// An id missing from makes gives null and no log line, which lets a test play a plug-in that lacks
// a class. An id that is listed but has no case below, such as 6, is logged and still gives null.
// The caller ends the object's life with Destroy.
CPluginObject* CRecordingKit::Create(int id)
{
    if (std::find(makes.begin(), makes.end(), id) == makes.end())
        return nullptr;
    log.push_back("create " + std::to_string(id));
    switch (id) {
    case 1:
        return new CRenderer(*this);
    case 2:
        return new CImageSource(*this);
    case 3:
        return new CMaterial(*this);
    case 4:
        return new CMaterialList(*this);
    case 5:
        return new CVertexSet(*this);
    case 7:
        return new CFaceSet(*this);
    case 15:
        return new CLight(*this);
    default:
        return nullptr;
    }
}

std::vector<std::string> CRecordingKit::Lines(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

CRenderKit* MakeRecordingRenderKit(CRecordingKit& recorder)
{
    auto* kit = new CRenderKit;
    kit->AttachKitObject(&recorder);
    // Takes a reference for the caller, who has to release it. The kit works on the caller's
    // recorder, which must stay alive as long as the kit uses it.
    kit->AddRef();
    return kit;
}
