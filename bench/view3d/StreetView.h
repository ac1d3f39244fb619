// Our render kit and a render context for the sample town's street view, as the 3D view's
// benchmarks set them up.
#pragma once

#include "bench/RenderBenchCommon.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"

#include <cstdint>
#include <memory>

namespace streetview {

// Our kit, the in-process rasteriser as a registry kit.
inline CRenderKit* OurKit()
{
    static CRenderKit* kit = [] {
        auto* k = new CRenderKit;
        k->AttachKitObject(static_cast<CPluginKit*>(getDllFeature(kFeatureKit)));
        k->AddRef();
        return k;
    }();
    return kit;
}

// A context of our kit with the street view's field of view, front clip and light.
inline std::unique_ptr<CRenderContext> MakeContext(int width, int height, uint32_t background)
{
    std::unique_ptr<CRenderContext> context(OurKit()->CreateContext());
    const float light[3] = {0.2f, 0.8f, 0.6f};
    context->SetFieldOfView(float(renderbench::kFieldOfView));
    context->SetFrontClip(0.4f);
    context->SetBackgroundColor(background);
    context->SetLight(light, true);
    context->SetSize(width, height);
    return context;
}

} // namespace streetview
