#include "tests/view3d/SceneTestKit.h"

#include <QImage>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

CFace* AddFaceTo(CFacesetNode& node, const std::vector<CVector3>& outer, CColorRGB color,
                 const std::vector<std::vector<CVector3>>& holes)
{
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = outer;
    face->m_appearance.color = color;
    for (const auto& h : holes) {
        auto hole = std::make_unique<CHole>();
        hole->m_contour.m_vertices = h;
        face->m_holes.AddTail(hole.release());
    }
    CFace* raw = face.get();
    // The list takes over the face; the returned pointer only refers to it.
    node.GetFaces().AddTail(face.release());
    return raw;
}

CFace* AddRectangle(CFacesetNode& node, double x0, double y0, double x1, double y1, double z, CColorRGB color)
{
    return AddFaceTo(node, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, color);
}

void SetMapping(CFace& face, const TextureMapping& mapping)
{
    face.m_pMapping = std::make_unique<TextureMapping>(mapping);
}

CPictureBits::CPictureBits(int w, int h, std::function<uint32_t(int x, int y)> texel) : width(w), height(h)
{
    // Rows are padded to a multiple of four bytes, as 24-bit DIBs need: 5 texels take 15 bytes,
    // and (15 + 3) & ~3 gives a pitch of 16.
    const size_t pitch = (size_t(w) * 3 + 3) & ~size_t(3);
    bits.assign(pitch * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = texel(x, y) & 0xFFFFFF;
            rgb.push_back(c);
            uint8_t* p = &bits[pitch * size_t(y) + 3 * size_t(x)];
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
}

CStandInLoader* CStandInLoader::s_current = nullptr;

CStandInLoader::CStandInLoader()
{
    s_current = this;
    SetDeviceTextureLookup({&ImageSource, &IsWaiting});
}

CStandInLoader::~CStandInLoader()
{
    SetDeviceTextureLookup({});
    s_current = nullptr;
}

TextureHandle CStandInLoader::NewHandle()
{
    m_handles.push_back(std::make_unique<char>());
    return reinterpret_cast<TextureHandle>(m_handles.back().get());
}

CPluginImageSource* CStandInLoader::ImageSource(TextureHandle handle, CRenderKit& kit)
{
    CEntry& entry = s_current->m_entries[handle];
    if (entry.source == nullptr) {
        entry.source = static_cast<CPluginImageSource*>(kit.CreateObject(kRenderInterfaceImageSource));
        // The callback keeps the entry's address. Map elements stay put when others are added, so
        // the address holds as long as the entry is not erased.
        if (entry.source != nullptr)
            entry.source->SetRequestCallback(&Callback, &entry);
    }
    return entry.source;
}

bool CStandInLoader::IsWaiting(TextureHandle handle)
{
    auto it = s_current->m_entries.find(handle);
    return it != s_current->m_entries.end() && it->second.requests > 0 && !it->second.answered;
}

void CStandInLoader::Callback(void* entry, int depth)
{
    auto* e = static_cast<CEntry*>(entry);
    ++e->requests;
    e->lastDepth = depth;
}

void CStandInLoader::SetImage(CRenderKit& kit, TextureHandle handle, const CPictureBits& picture)
{
    std::lock_guard lock(kit.GetRenderLock());
    CEntry& entry = m_entries[handle];
    ASSERT_NE(entry.source, nullptr);
    entry.source->SetImage(picture.bits.data(), picture.width, picture.height, 24, nullptr, 0);
    entry.answered = true;
}

void CStandInLoader::ShareAndRelease(CRenderKit& kit, TextureHandle sharer, TextureHandle owner)
{
    std::lock_guard lock(kit.GetRenderLock());
    CEntry& a = m_entries[sharer];
    CEntry& b = m_entries[owner];
    ASSERT_NE(a.source, nullptr);
    a.source->ShareImage(b.source);
    a.answered = true;
    ReleaseRenderObject(a.source);
    // The entry stays answered, so IsWaiting reports false although the source is gone; another
    // lookup of this handle would create a new source.
    a.source = nullptr;
}

void CStandInLoader::ReleaseAll(CRenderKit& kit)
{
    std::lock_guard lock(kit.GetRenderLock());
    for (auto& [handle, entry] : m_entries) {
        ReleaseRenderObject(entry.source);
        entry.source = nullptr;
    }
}

void GiveTexture(CFace& face, TextureHandle handle)
{
    face.m_appearance.ExchangeTexture(handle);
}

void TakeTexture(CFace& face)
{
    TextureHandle none = nullptr;
    face.m_appearance.ExchangeTexture(none);
}

void RealSceneTest::SetUp()
{
    m_kit = new CRenderKit;
    ASSERT_TRUE(m_kit->Load(m_folder.Add("softrast").c_str()));
    m_kit->AddRef();
}

void RealSceneTest::TearDown()
{
    m_kit->Release();
    m_kit->Release();
}

std::unique_ptr<CRenderContext> RealSceneTest::MakeContext(int width, int height)
{
    auto context = std::make_unique<CRenderContext>(*m_kit);
    context->SetSize(width, height);
    context->SetBackgroundColor(0);
    context->SetFieldOfView(0.75f);
    context->SetFrontClip(0.4f);
    return context;
}

CFrameBits RealSceneTest::Render(CRenderContext& context, CSceneNode& root, const CFrame& camera, int depth,
                                 bool* complete)
{
    const bool done = context.RenderScene(nullptr, root, camera, depth);
    if (complete != nullptr)
        *complete = done;
    CFrameBits frame;
    // A function that returns a value cannot use ASSERT_TRUE, so a failure is recorded and the
    // frame is returned all the same.
    EXPECT_TRUE(context.GetFrameBits(frame));
    return frame;
}

uint32_t PixelOf(const CFrameBits& frame, int x, int yFromTop)
{
    // Rows are stored bottom-up, four bytes to a pixel with blue first: in an 80-row frame
    // yFromTop 0 reads stored row 79.
    const auto* row = static_cast<const uint8_t*>(frame.bits) + size_t(frame.height - 1 - yFromTop) * size_t(frame.pitch);
    return uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
}

CVector3 PixelRay(int width, int height, float fieldOfView, double x, double y)
{
    // The halves are integer divisions, so in a 97 x 71 view pixel (48, 35) looks straight along
    // -z. The ray is not normalised.
    return CVector3(x - width / 2, -(y - height / 2), -height / double(fieldOfView));
}

void WriteArtifact(const CFrameBits& frame, const std::string& name)
{
    const std::filesystem::path folder = VIREON_TEST_ARTIFACTS;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    QImage image(static_cast<const uchar*>(frame.bits), frame.width, frame.height, frame.pitch, QImage::Format_RGB32);
    const std::string path = (folder / name).string();
    // The image wraps the bottom-up pixels without copying them, so it is flipped before saving. A
    // failed save prints nothing and does not fail the test.
    if (image.mirrored(false, true).save(QString::fromStdString(path)))
        std::cout << "picture written: " << path << std::endl;
}
