// What the configuration window does to the preset list between loading and
// saving, driven by arbitrary bytes, all in memory: a settings file is loaded,
// then changed as the window changes it (presets saved under a typed name,
// pasted preset texts, deletions, a new choice), saved and loaded again.
//
// Whatever the file held, what Mirvane saves must read back as it was saved:
// every preset added in the session comes back, and once saved, a list loads,
// saves and loads again to exactly the same entries and choice.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFirstUserPreset = 18;

void AddUnderTypedName(mv::PresetStore& store, FuzzedDataProvider& input, std::vector<std::string>& added)
{
    mv::SceneSettings settings;
    const auto builtIn = input.ConsumeIntegralInRange<size_t>(0, std::size(mv::BuiltInPresets) - 1);
    mv::DecodePreset(std::string(mv::BuiltInPresets[builtIn]), settings);
    settings.BlobCount = input.ConsumeIntegral<int32_t>();
    settings.ImageSize = input.ConsumeIntegral<int32_t>();
    const std::string name = input.ConsumeRandomLengthString(1100);
    if (mv::PresetNameProblem(name)) return; // the dialog refuses it
    added.push_back(mv::EncodePreset(name, settings));
    store.PresetList.push_back(added.back());
}

void Paste(mv::PresetStore& store, FuzzedDataProvider& input, std::vector<std::string>& added)
{
    const std::string text = input.ConsumeRandomLengthString(1100);
    mv::SceneSettings decoded;
    if (mv::DecodeWholePreset(text, decoded)) return;
    if (mv::PresetNameProblem(decoded.PresetName)) return;
    added.push_back(mv::EncodePreset(decoded.PresetName, decoded));
    store.PresetList.push_back(added.back());
}

void DeleteUserPreset(mv::PresetStore& store, FuzzedDataProvider& input, std::vector<std::string>& added)
{
    if (store.Count() <= kFirstUserPreset) return;
    const auto index = input.ConsumeIntegralInRange<int32_t>(kFirstUserPreset, store.Count() - 1);
    // A preset added in this session and deleted again need not come back.
    const auto wasAdded = std::find(added.begin(), added.end(), store.PresetList[size_t(index)]);
    if (wasAdded != added.end()) added.erase(wasAdded);
    store.PresetList.erase(store.PresetList.begin() + index);
    if (store.PresetIndex >= store.Count()) store.PresetIndex = store.Count() - 1;
}

mv::PresetStore SaveAndLoad(const mv::PresetStore& store, const std::string& fileText)
{
    mv::MemoryProfileFile file(fileText);
    mv::SaveSettings(store, file);
    mv::MemoryProfileFile reread(file.Document().Serialize());
    mv::PresetStore loaded;
    mv::LoadSettings(loaded, reread);
    return loaded;
}

std::string Saved(const mv::PresetStore& store, const std::string& fileText)
{
    mv::MemoryProfileFile file(fileText);
    mv::SaveSettings(store, file);
    return file.Document().Serialize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string fileText = input.ConsumeRandomLengthString(8192);
    mv::MemoryProfileFile file(fileText);
    mv::PresetStore store;
    mv::LoadSettings(store, file);

    std::vector<std::string> added;
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        if (store.Count() - kFirstUserPreset >= mv::kMaxStoredUserPresets) break; // the window refuses more
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            AddUnderTypedName(store, input, added);
            break;
        case 1:
            Paste(store, input, added);
            break;
        case 2:
            DeleteUserPreset(store, input, added);
            break;
        case 3:
            store.PresetIndex = input.ConsumeIntegralInRange<int32_t>(mv::kRandomPreset, store.Count() - 1);
            break;
        }
    }

    const mv::PresetStore once = SaveAndLoad(store, fileText);
    for (const std::string& text : added)
        if (std::find(once.PresetList.begin(), once.PresetList.end(), text) == once.PresetList.end()) std::abort();
    if (once.Count() > store.Count()) std::abort();

    const std::string savedOnce = Saved(once, fileText);
    const mv::PresetStore twice = SaveAndLoad(once, savedOnce);
    if (twice.PresetList != once.PresetList || twice.PresetIndex != once.PresetIndex) std::abort();
    return 0;
}
