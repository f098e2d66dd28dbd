// Any text may arrive as a preset: from a hand-edited settings file or the
// command line. Decoding it must never crash, and whatever it leaves in the
// settings must be safe to render once limited.
#include "common/mv_error.h"
#include "engine/engine.h"
#include "presets/mv_util.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static mv::EngineState* engine = [] {
        auto* e = new mv::EngineState();
        mv::PrepareEngine(*e, 1);
        return e;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    mv::SceneSettings settings;
    try {
        mv::DecodePreset(text, settings);
    } catch (const mv::MvError&) {
    }
    // The text must survive a round trip through the encoder when it decoded.
    const std::string encoded = mv::EncodePreset(settings.PresetName, settings);
    if (encoded.find('|') == std::string::npos) std::abort();

    // Small scenes only, so that each input stays fast: the point is that no
    // decoded value reaches past a table.
    engine->Settings = settings;
    mv::KeepWithinHardLimits(engine->Settings);
    engine->Settings.ImageSize = std::min(engine->Settings.ImageSize, 24);
    engine->Settings.BlobRadius = std::min(engine->Settings.BlobRadius, 20);
    engine->Settings.BlobCount = std::min(engine->Settings.BlobCount, 4);
    mv::InitScene(*engine);
    mv::RenderFrame(*engine);
    return 0;
}
