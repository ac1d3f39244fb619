// An in-process kit object that records every operation the host calls, as text lines
// "<id>.<operation>(<arguments>)", for proving the host's call sequences.
#pragma once

#include "libs/render/RenderPlugin.h"
#include "renderhost/RenderKit.h"

#include <array>
#include <string>
#include <vector>

class CRecordingKit final : public CPluginKit {
public:
    CPluginObject* Create(int id) override;

    std::vector<std::string> log;
    // Ids this kit makes; others answer null (the host then uses its stand-ins).
    std::vector<int> makes{1, 2, 3, 4, 5, 7, 15};
    // What the renderer's lock answers.
    int lockResult = 1;
    int lockPitch = 16, lockWidth = 4, lockHeight = 2, lockBits = 32;
    std::vector<uint8_t> frame = std::vector<uint8_t>(64, 0x7F);
    int liveObjects = 0;
    // Every model-view frame the renderers were given, exactly.
    std::vector<std::array<float, 12>> modelViews;

    // Lines starting with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const;
    void Clear() { log.clear(); }
};

// A descriptor whose kit object is the recorder; count 2, as a selected kit's.
CRenderKit* MakeRecordingRenderKit(CRecordingKit& recorder);
