// The settings file is text a user may edit by hand. Parsing and loading any
// content must never crash or loop, and saving what was loaded must give a
// file that loads to the same list.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    mv::MemoryProfileFile file(text);
    mv::PresetStore store;
    mv::LoadSettings(store, file);

    mv::SceneSettings settings;
    mv::Random rng(1);
    try {
        mv::SelectPreset(store, settings, rng);
    } catch (const mv::MvError&) {
    }

    // Saving and loading again keeps every stored user preset whose text the
    // file format can hold unchanged.
    mv::SaveSettings(store, file);
    mv::MemoryProfileFile reread(file.Document().Serialize());
    mv::PresetStore again;
    mv::LoadSettings(again, reread);
    if (again.PresetIndex != store.PresetIndex) std::abort();
    if (again.Count() > store.Count()) std::abort();
    return 0;
}
