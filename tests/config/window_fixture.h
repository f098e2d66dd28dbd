// A configuration window on a fake host, with its own engine and preset list.
#pragma once

#include "config/mv_cfg.h"
#include "tests/config/fake_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace mv::test {

struct ConfigWindowTest : ::testing::Test {
    FakeHost host;
    std::unique_ptr<EngineState> engine = std::make_unique<EngineState>();
    PresetStore presets;
    std::unique_ptr<Tconfigscreen> form;

    void SetUp() override { PrepareEngine(*engine, 11); }

    SceneSettings& Settings() { return engine->Settings; }

    // A user preset made from a built-in one with a few values changed.
    static std::string UserPreset(const std::string& name, int count, int radius, int builtIn = 0)
    {
        SceneSettings settings;
        DecodePreset(std::string(BuiltInPresets[size_t(builtIn)]), settings);
        settings.BlobCount = count;
        settings.BlobRadius = radius;
        return EncodePreset(name, settings);
    }

    void StoreUserPresets(const std::vector<std::string>& texts)
    {
        host.Settings.Values["preset_num"] = std::to_string(texts.size());
        for (size_t n = 0; n < texts.size(); ++n) host.Settings.Values["preset_" + std::to_string(n)] = texts[n];
    }

    // A new window, shown once, as the program opens it.
    void Open(int presetIndex)
    {
        host.Settings.Values["preset"] = std::to_string(presetIndex);
        form = std::make_unique<Tconfigscreen>(host, host, *engine, presets);
        form->FormCreate();
        form->FormShow();
    }
};

} // namespace mv::test
