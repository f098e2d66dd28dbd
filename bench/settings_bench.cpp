// The settings file's cost as its preset list grows: reading control.ini
// (the file read whole, parsed and the preset list loaded from it, as every
// start does), saving the list into a file that lacks it (each preset a new
// key), and a floor that no reading can beat: the file's bytes read and each
// preset's text copied out of its line.
//
// The files hold 2,000, 16,000 and 100,000 presets; the largest says
// preset_num=1000000, as a file edited by hand may. After the usual Google
// Benchmark output a table gives, per size, the least CPU time of each and
// the ratios to the floor. The bench uses only what the settings code has
// long offered (IniFile, LoadSettings, SaveSettings), so the same source
// also builds on older commits: bench/settings_figures.sh times one beside
// the other.
//
// Sections:
//   files    - the settings files timed
//   timings  - the benchmark bodies
//   table    - collecting the results and printing the ratios
#include "bench/least_time_reporter.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace mv {
namespace {

namespace fs = std::filesystem;

// --- files -------------------------------------------------------------------

struct Case {
    std::string Name;
    int Presets;
    int StoredCount; // what the file says preset_num is
    fs::path Path;
};

std::vector<Case> Cases(const fs::path& folder)
{
    std::vector<Case> cases = {
        { "2,000 presets", 2000, 2000, {} },
        { "16,000 presets", 16000, 16000, {} },
        { "100,000 presets, preset_num=1000000", 100000, 1000000, {} },
    };
    for (Case& c : cases) c.Path = folder / ("control-" + std::to_string(c.Presets) + ".ini");
    return cases;
}

// User preset n: a built-in preset's settings under a name of its own.
std::string UserPresetText(int n)
{
    const std::string builtIn(BuiltInPresets[static_cast<size_t>(n) % BuiltInPresets.size()]);
    return "Preset " + std::to_string(n) + builtIn.substr(builtIn.find('|'));
}

void WriteSettingsFile(const Case& c)
{
    std::ofstream out(c.Path, std::ios::binary);
    out << "[" << kSettingsSection << "]\npreset=20\npreset_num=" << c.StoredCount << "\n";
    for (int n = 0; n < c.Presets; ++n) out << "preset_" << n << "=" << UserPresetText(n) << "\n";
}

// --- timings -----------------------------------------------------------------

// What a start does: the file read whole and the preset list loaded.
PresetStore ReadSettings(const fs::path& path)
{
    IniFile file(path);
    PresetStore store;
    LoadSettings(store, file);
    return store;
}

void Read(benchmark::State& state, const Case& c)
{
    int32_t presets = 0;
    for (auto _ : state) {
        PresetStore store = ReadSettings(c.Path);
        benchmark::DoNotOptimize(store.PresetList.data());
        presets = store.Count();
    }
    state.counters["presets"] = presets;
}

// The loaded list saved into a settings file that has none of its keys, as
// text ready for the disk: every preset goes in as a new line.
void Save(benchmark::State& state, const Case& c)
{
    const PresetStore store = ReadSettings(c.Path);
    for (auto _ : state) {
        MemoryProfileFile file;
        SaveSettings(store, file);
        const std::string text = file.Document().Serialize();
        benchmark::DoNotOptimize(text.data());
    }
}

// The bytes read and each line's text after its '=' copied out.
void Floor(benchmark::State& state, const Case& c)
{
    for (auto _ : state) {
        const FileContents contents = ReadRegularFile(c.Path, kMaxSettingsFileBytes);
        const std::string_view text = contents.text;
        std::vector<std::string> values;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            const size_t equals = text.find('=', start);
            if (equals < end) values.emplace_back(text.substr(equals + 1, end - equals - 1));
            start = end + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
}

// --- table ---------------------------------------------------------------------

// A time or a ratio, or "-" where a benchmark was filtered out.
std::string Time(double milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", milliseconds);
    return milliseconds > 0 ? text : "-";
}

std::string Ratio(double numerator, double denominator)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", numerator / denominator);
    return numerator > 0 && denominator > 0 ? text : "-";
}

void PrintTable(const std::vector<Case>& cases, const std::map<std::string, double>& ms)
{
    auto at = [&ms](const std::string& name) {
        const auto found = ms.find(name);
        return found == ms.end() ? 0.0 : found->second;
    };
    std::printf("\n| case | read ms | save ms | floor ms | read / floor | save / floor |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    for (const Case& c : cases) {
        const double read = at(c.Name + "/read"), save = at(c.Name + "/save"), floor = at(c.Name + "/floor");
        if (read == 0 && save == 0 && floor == 0) continue; // filtered out of this run
        std::printf("| %s | %s | %s | %s | %s | %s |\n", c.Name.c_str(), Time(read).c_str(), Time(save).c_str(),
            Time(floor).c_str(), Ratio(read, floor).c_str(), Ratio(save, floor).c_str());
    }
}

double Least(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace
} // namespace mv

int main(int argc, char** argv)
{
    using namespace mv;
    const fs::path folder = fs::temp_directory_path() / ("mirvane-settings-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<Case> cases = Cases(folder);
    for (const Case& c : cases) WriteSettingsFile(c);

    auto add = [](const std::string& name, auto&& body) {
        return benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
    };
    for (const Case& c : cases) {
        add(c.Name + "/read", [c](benchmark::State& state) { Read(state, c); });
        add(c.Name + "/save", [c](benchmark::State& state) { Save(state, c); });
        add(c.Name + "/floor", [c](benchmark::State& state) { Floor(state, c); });
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    mv::bench::LeastTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(folder);
    PrintTable(cases, reporter.Times);
    return 0;
}
