/*
 * Stands in for a render kit by recording what is done to its device textures. The kit lists each
 * source it creates, and the source takes itself off that list in its destructor, so the kit must
 * outlive its sources. RequestAll asks the loader for images through the registered entries, once
 * or repeatedly from the kit's own thread. Every SetImage passes through EnterSetImage, where it
 * can be held back, delayed or made to throw.
 */
#include "tests/support/FakeRenderKit.h"

#include <algorithm>
#include <stdexcept>

#include "model/TextureLoader.h"

namespace vireon::test {

CFakeTextureSource::CFakeTextureSource(CFakeRenderKit& kit, CTextureEntry* entry)
    : CTextureSource(kit), m_fakeKit(kit), m_pCallbackEntry(entry)
{
}

CFakeTextureSource::~CFakeTextureSource()
{
    m_fakeKit.Forget(this);
}

void CFakeTextureSource::SetImage(const BITMAPINFOHEADER* header, const uint8_t* bits)
{
    // May block or throw. After a throw nothing below runs, so the last image and the count stay
    // as they were.
    m_fakeKit.EnterSetImage();
    CFakeImage image;
    image.width = header->biWidth;
    image.height = header->biHeight;
    image.bitCount = header->biBitCount;
    image.compression = header->biCompression;
    if (header->biCompression == kDibBitFields) {
        // With bit fields, the three colour masks lie directly behind the header.
        const auto* words = reinterpret_cast<const uint32_t*>(header + 1);
        for (int i = 0; i < 3; ++i)
            image.masks[i] = words[i];
    }
    image.header = header;
    image.bits = bits;
    // Touch the first and the last byte, so that AddressSanitizer checks the bits are alive.
    volatile uint8_t first = bits[0];
    // A biSizeImage of 0 gives no size to go by, so the first byte is read again.
    volatile uint8_t last = bits[header->biSizeImage ? header->biSizeImage - 1 : 0];
    (void)first;
    (void)last;
    m_lastImage = image;
    ++m_setImageCount;
    m_fakeKit.LeaveSetImage();
}

void CFakeTextureSource::ShareImage(CTextureSource& other)
{
    m_pSharedFrom = &other;
    ++m_shareImageCount;
    m_fakeKit.m_shareImageTotal.fetch_add(1);
}

void CFakeTextureSource::SetLoadCallback(CTextureEntry* entry)
{
    m_pCallbackEntry = entry;
    if (!entry)
        m_fakeKit.m_unregistered.fetch_add(1);
}

CFakeRenderKit::~CFakeRenderKit()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    StopRequesting();
}

CTextureSource* CFakeRenderKit::CreateTextureSource(CTextureEntry* entry)
{
    std::lock_guard lock(GetRenderLock());
    auto* source = new CFakeTextureSource(*this, entry);
    m_sources.push_back(source);
    m_liveSources.fetch_add(1);
    m_created.fetch_add(1);
    return source;
}

void CFakeRenderKit::Forget(CFakeTextureSource* source)
{
    std::lock_guard lock(GetRenderLock());
    std::erase(m_sources, source);
    m_liveSources.fetch_sub(1);
}

void CFakeRenderKit::RequestAll(int depth)
{
    std::lock_guard lock(GetRenderLock());
    // A copy: a callback may, on the loader's thread, end up changing the list.
    const std::vector<CFakeTextureSource*> sources = m_sources;
    for (CFakeTextureSource* source : sources) {
        if (CTextureEntry* entry = source->GetCallbackEntry())
            CTextureLoader::RequestLoadWithDepth(entry, depth);
    }
}

void CFakeRenderKit::StartRequesting(int depth)
{
    // Assigning to a running std::thread would terminate the process, so an earlier thread is
    // joined first.
    StopRequesting();
    m_requesting.store(true);
    m_requestThread = std::thread([this, depth] {
        while (m_requesting.load()) {
            RequestAll(depth);
            std::this_thread::yield();
        }
    });
}

void CFakeRenderKit::StopRequesting()
{
    m_requesting.store(false);
    // The thread takes the render lock in RequestAll, so a caller that holds this lock can
    // deadlock here.
    if (m_requestThread.joinable())
        m_requestThread.join();
}

void CFakeRenderKit::SetImagePermits(int permits)
{
    {
        std::lock_guard lock(m_permitLock);
        m_permits = permits;
    }
    m_permitChanged.notify_all();
}

void CFakeRenderKit::AddImagePermits(int permits)
{
    {
        std::lock_guard lock(m_permitLock);
        // Leaving the unlimited state starts from zero: -1 plus 2 permits gives 2, while 1 plus 2
        // gives 3.
        m_permits = m_permits < 0 ? permits : m_permits + permits;
    }
    m_permitChanged.notify_all();
}

void CFakeRenderKit::EnterSetImage()
{
    m_setImageStarted.fetch_add(1);
    {
        std::unique_lock lock(m_permitLock);
        // Zero blocks, a negative value passes without being used up. Adding permits needs only
        // m_permitLock, so a test can free a blocked SetImage without the render lock.
        m_permitChanged.wait(lock, [this] { return m_permits != 0; });
        if (m_permits > 0)
            --m_permits;
    }
    if (const long long delay = m_delayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // Counts as finished too, because LeaveSetImage is not reached after the throw; started and
    // finished stay in step.
    if (m_throwInSetImage.load()) {
        m_setImageFinished.fetch_add(1);
        throw std::runtime_error("the kit refused the image");
    }
}

std::vector<CFakeTextureSource*> CFakeRenderKit::GetSources()
{
    std::lock_guard lock(GetRenderLock());
    return m_sources;
}

} // namespace vireon::test
