#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/RenderKitBase.h"
#include "model/TextureSource.h"

namespace vireon::test {

class CFakeRenderKit;

// What one SetImage call handed over: the header's fields and the two pointers.
struct CFakeImage {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    uint32_t compression = 0;
    uint32_t masks[3] = {0, 0, 0};  // the words after the header when compression is bit fields
    const BITMAPINFOHEADER* header = nullptr;
    const uint8_t* bits = nullptr;
};

// A device texture that records every call. Its records are guarded by the kit's render lock,
// which the loader holds while it calls in.
class CFakeTextureSource final : public CTextureSource {
public:
    CFakeTextureSource(CFakeRenderKit& kit, CTextureEntry* entry);

    void SetImage(const BITMAPINFOHEADER* header, const uint8_t* bits) override;
    void ShareImage(CTextureSource& other) override;
    void SetLoadCallback(CTextureEntry* entry) override;

    // Read under the kit's render lock.
    CTextureEntry* GetCallbackEntry() const { return m_pCallbackEntry; }
    int GetSetImageCount() const { return m_setImageCount; }
    int GetShareImageCount() const { return m_shareImageCount; }
    const std::optional<CFakeImage>& GetLastImage() const { return m_lastImage; }
    const CTextureSource* GetSharedFrom() const { return m_pSharedFrom; }

protected:
    ~CFakeTextureSource() override;

private:
    CFakeRenderKit& m_fakeKit;
    CTextureEntry* m_pCallbackEntry;
    int m_setImageCount = 0;
    int m_shareImageCount = 0;
    std::optional<CFakeImage> m_lastImage;
    const CTextureSource* m_pSharedFrom = nullptr;
};

// A render kit for tests: makes recording device textures, asks for images the way a kit does
// (under its render lock, through the registered callback), and can slow, block or fail
// SetImage.
class CFakeRenderKit final : public CRenderKitBase {
public:
    CFakeRenderKit() = default;
    ~CFakeRenderKit() override;

    CTextureSource* CreateTextureSource(CTextureEntry* entry) override;

    // Calls the request callback of every device texture that has one, at that depth.
    void RequestAll(int depth);
    // The same, over and over on a thread of the kit's own, until StopRequesting.
    void StartRequesting(int depth);
    void StopRequesting();

    // SetImage sleeps this long.
    void SetImageDelay(std::chrono::milliseconds delay) { m_delayMs.store(delay.count()); }
    // SetImage waits until it has a permit; negative permits mean no limit (the start).
    void SetImagePermits(int permits);
    void AddImagePermits(int permits);
    // SetImage throws std::runtime_error.
    void SetThrowInSetImage(bool on) { m_throwInSetImage.store(on); }

    // Device textures alive now (read under the render lock).
    std::vector<CFakeTextureSource*> GetSources();
    int GetLiveSourceCount() const { return m_liveSources.load(); }
    int GetCreatedCount() const { return m_created.load(); }
    int GetSetImageStarted() const { return m_setImageStarted.load(); }
    int GetSetImageFinished() const { return m_setImageFinished.load(); }
    int GetShareImageTotal() const { return m_shareImageTotal.load(); }
    // SetLoadCallback(nullptr) calls: registrations removed.
    int GetUnregisterCount() const { return m_unregistered.load(); }

private:
    friend class CFakeTextureSource;
    void EnterSetImage();
    void LeaveSetImage() { m_setImageFinished.fetch_add(1); }
    void Forget(CFakeTextureSource* source);

    std::vector<CFakeTextureSource*> m_sources;  // guarded by the render lock
    std::atomic<int> m_liveSources{0};
    std::atomic<int> m_created{0};
    std::atomic<int> m_setImageStarted{0};
    std::atomic<int> m_setImageFinished{0};
    std::atomic<int> m_shareImageTotal{0};
    std::atomic<int> m_unregistered{0};
    std::atomic<long long> m_delayMs{0};
    std::atomic<bool> m_throwInSetImage{false};

    std::mutex m_permitLock;
    std::condition_variable m_permitChanged;
    int m_permits = -1;  // guarded by m_permitLock

    std::atomic<bool> m_requesting{false};
    std::thread m_requestThread;
};

} // namespace vireon::test
