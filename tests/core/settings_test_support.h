// Helpers shared by the tests of the preset list and the settings file: a
// settings file held in memory, a user preset, a loaded store, and a folder
// of the test's own on disk.
#pragma once

#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace mv::test {

namespace fs = std::filesystem;

// A settings file held in memory that counts reads and can fail at a key.
class MemoryProfile : public MemoryProfileFile {
public:
    explicit MemoryProfile(std::string text = "")
        : MemoryProfileFile(text)
    {
    }

    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) override
    {
        ++reads;
        return MemoryProfileFile::ReadValue(section, key);
    }
    void WriteValue(const std::string& section, const std::string& key, const std::string& value) override
    {
        if (key == failAt) throw WriteError(kSettingsFileName);
        written.push_back(key);
        MemoryProfileFile::WriteValue(section, key, value);
    }

    std::vector<std::string> written;
    std::string failAt;
    int reads = 0;
};

inline std::string UserPreset(const std::string& name)
{
    return name + std::string(BuiltInPresets[5]).substr(9);
}

inline PresetStore Loaded(const std::string& text)
{
    MemoryProfile file(text);
    PresetStore store;
    LoadSettings(store, file);
    return store;
}

// What a save says when it is refused, or "(saved)" when it went through.
inline std::string SaveRefusal(const PresetStore& store, ProfileFile& file)
{
    try {
        SaveSettings(store, file);
        return "(saved)";
    } catch (const MvError& error) {
        return error.what();
    }
}

// A folder of the test's own with a control.ini path in it, removed with
// whatever a test left there (made unreadable, read-only) afterwards.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef _WIN32
        const auto process = ::getpid();
#else
        const auto process = GetCurrentProcessId();
#endif
        dir = fs::temp_directory_path()
            / ("mirvane-test-" + std::to_string(process) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "control.ini";
    }
    void TearDown() override
    {
#ifndef _WIN32
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        fs::remove_all(dir);
#else
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
#endif
    }
    std::string Contents() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const std::string& text) const
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path dir, path;
};

} // namespace mv::test
