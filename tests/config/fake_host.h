// A ConfigHost and DesktopServices without a display for driving the
// configuration window in tests: the window canvas is a raster, the settings
// file lives in memory, and the dialogs answer as each test scripts them.
#pragma once

#include "config/mv_cfg.h"
#include "config/scaled_canvas.h"
#include "saver/mv_main.h"
#include "tests/config/raster_canvas.h"
#include "tests/fake_timers.h"

#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/web_page.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv::test {

// One section's keys in memory, shared by every file the host opens, so
// that what one save writes the next load reads.
struct MemorySettings {
    std::map<std::string, std::string> Values; // key -> value, section "Mirvane" only
    bool FailWrites = false;
    int Writes = 0;
};

class MemoryProfile : public ProfileFile {
public:
    explicit MemoryProfile(MemorySettings& settings)
        : m_settings(settings)
    {
    }

    std::optional<std::string> ReadValue(const std::string&, const std::string& key) override
    {
        const auto found = m_settings.Values.find(key);
        if (found == m_settings.Values.end()) return std::nullopt;
        return found->second;
    }
    std::vector<std::string> KeyNames(const std::string&) override
    {
        std::vector<std::string> keys;
        for (const auto& entry : m_settings.Values) keys.push_back(entry.first);
        return keys;
    }
    void WriteValue(const std::string&, const std::string& key, const std::string& value) override
    {
        if (m_settings.FailWrites) throw WriteError("control.ini");
        m_settings.Values[key] = value;
        ++m_settings.Writes;
    }

private:
    MemorySettings& m_settings;
};

class FakeHost : public ConfigHost, public FakeTimers {
public:
    RasterCanvas Window { kConfigClientWidth, kConfigClientHeight };
    MemorySettings Settings;
    std::vector<std::string> Messages;
    std::vector<std::string> OpenedPages;
    int TestSaverShows = 0;
    int Closes = 0;
    WindowPlacement Placement { 300, 200, 400, 376 };
    int DialogFrameHeight = 20;
    // The user at the colour dialog: returns whether they confirm.
    std::function<bool(Colour&)> ColourDialog = [](Colour&) { return false; };
    // The user at the "Save as..." dialog.
    std::function<void(Tsavescreen&)> SaveDialog = [](Tsavescreen& dialog) { dialog.CloseBox(); };
    std::vector<std::pair<int, int>> DialogPlaces;
    // When set, the settings file is this file on disk, as the hosts open it.
    std::optional<std::filesystem::path> SettingsPath;

    // The window at another display scale from now on: its raster grows,
    // and the form paints on it through a scaling canvas.
    void ScaleTo(DisplayScale scale)
    {
        Window = RasterCanvas(scale.Px(kConfigClientWidth), scale.Px(kConfigClientHeight));
        m_scaled = std::make_unique<ScaledCanvas>(Window, scale);
    }

    Canvas& WindowCanvas() override { return m_scaled ? static_cast<Canvas&>(*m_scaled) : Window; }
    bool ExecuteColourDialog(Colour& colour) override { return ColourDialog(colour); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void OpenWebPage(const std::string& address) override { OpenedPages.push_back(address); }
    // The gallery installed with the program, as the host finds it.
    std::string InstalledPage = "file:///usr/share/mirvane/web/index.html";
    std::string InstalledWebPage() override { return InstalledPage; }
    // What the link opens: the build's public page, else the installed one.
    std::vector<std::string> LinkTarget() const { return { WebPageToOpen(kWebAddress, InstalledPage) }; }
    // The saver is told it runs as a test before it shows.
    bool TestRunWhenShown = false;
    void ShowTestSaver() override
    {
        ++TestSaverShows;
        TestRunWhenShown = TestRun;
        TestRun = false; // as the saver leaves it when the test run ends
    }
    std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override
    {
        if (SettingsPath) return std::make_unique<IniFile>(*SettingsPath);
        return std::make_unique<MemoryProfile>(Settings);
    }
    WindowPlacement ConfigWindowPlacement() override { return Placement; }
    int DialogOuterHeight(int clientHeight) override { return WindowCanvas().Scale().Px(clientHeight) + DialogFrameHeight; }
    void RunModal(Tsavescreen& dialog) override
    {
        DialogPlaces.emplace_back(dialog.Left, dialog.Top);
        SaveDialog(dialog);
    }
    void CloseWindow() override { ++Closes; }

private:
    std::unique_ptr<ScaledCanvas> m_scaled;
};

} // namespace mv::test
