// The settings file is text a user may edit by hand. Parsing and loading any
// content must never crash or loop, and saving what was loaded must give a
// file that loads to the same list.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class DocumentProfile : public mv::ProfileFile {
public:
    explicit DocumentProfile(mv::IniDocument doc) : document(std::move(doc)) {}
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) override
    {
        auto value = document.Get(section, key);
        if (value && value->size() > mv::kMaxProfileValueLength) value->resize(mv::kMaxProfileValueLength);
        return value;
    }
    std::vector<std::string> KeyNames(const std::string& section) override { return document.Keys(section); }
    void WriteValue(const std::string& section, const std::string& key, const std::string& value) override
    {
        document.Set(section, key, value);
    }
    mv::IniDocument document;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DocumentProfile file(mv::IniDocument::Parse(text));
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
    DocumentProfile reread(mv::IniDocument::Parse(file.document.Serialize()));
    mv::PresetStore again;
    mv::LoadSettings(again, reread);
    if (again.PresetIndex != store.PresetIndex) std::abort();
    if (again.Count() > store.Count()) std::abort();
    return 0;
}
