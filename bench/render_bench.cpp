// Frame cost, side by side in one run: the production RenderFrame, the plain
// reference renderer the tests check it against, and a floor that no
// summing can beat: a vectorised add of as many 32-bit cells as the frame's
// blobs cover. The summing step is also timed alone against that floor.
//
// After the usual Google Benchmark output a table gives, per case, the CPU
// time per frame of each and the ratios reference / production and
// production / floor. BuildTables at radius 128 is timed with and without
// the stamp cutting it now includes.
//
// Sections:
//   scenes     - the cases and how each scene is set up
//   timings    - the benchmark bodies
//   table      - collecting the results and printing the ratios
#include "bench/least_time_reporter.h"
#include "engine/engine.h"
#include "engine/stamp_sum.h"
#include "engine/vector_paths.h"
#include "presets/mv_util.h"
#include "tests/reference/reference_render.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mv {
namespace {

// --- scenes ------------------------------------------------------------------

constexpr uint64_t kSeed = 20261215;

struct Case {
    std::string Name;
    SceneSettings Settings;
};

SceneSettings Synthetic(uint8_t shade, int count, int radius, int size)
{
    SceneSettings s;
    DecodePreset(std::string(BuiltInPresets[0]), s);
    s.ShadeMode = shade;
    s.ColourLevels = 8;
    s.BlobCount = count;
    s.BlobRadius = radius;
    s.ImageSize = size;
    return s;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const std::string_view text : BuiltInPresets) {
        SceneSettings s;
        DecodePreset(std::string(text), s);
        cases.push_back({ "preset " + s.PresetName, s });
    }
    cases.push_back({ "128 x r128, tile 320, Flat", Synthetic(ShadeFlat, 128, 128, 320) });
    cases.push_back({ "128 x r128, tile 320, Soft", Synthetic(ShadeSoft, 128, 128, 320) });
    cases.push_back({ "128 x r128, tile 320, Goo", Synthetic(ShadeGoo, 128, 128, 320) });
    cases.push_back({ "128 x r128, tile 40, Soft", Synthetic(ShadeSoft, 128, 128, 40) });
    cases.push_back({ "4 x r16, tile 40, Soft", Synthetic(ShadeSoft, 4, 16, 40) });
    return cases;
}

std::unique_ptr<EngineState> SceneOf(const SceneSettings& settings)
{
    auto e = std::make_unique<EngineState>();
    PrepareEngine(*e, kSeed);
    e->Settings = settings;
    InitScene(*e);
    return e;
}

// The cells where a drawn blob's kernel exceeds its Bias: what the summing
// step must add, whatever way it is done.
int64_t CoveredCells(const EngineState& e)
{
    const int r = e.Settings.BlobRadius;
    int64_t cells = 0;
    for (int b = 0; b < e.Settings.BlobCount; ++b)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) cells += e.Kernel(dy, dx) > e.Blobs[b].Bias;
    return cells;
}

// Summing without clearing keeps growing the field; clearing now and then,
// outside the timing, keeps every sum far from overflowing.
constexpr int64_t kIterationsBetweenClears = 32;

void ClearFieldUntimed(benchmark::State& state, EngineState& e, int64_t iteration)
{
    if (iteration % kIterationsBetweenClears != 0) return;
    state.PauseTiming();
    e.FieldGrid.fill(1);
    state.ResumeTiming();
}

// --- timings -------------------------------------------------------------------

void Production(benchmark::State& state, const SceneSettings& settings)
{
    auto e = SceneOf(settings);
    for (auto _ : state) {
        RenderFrame(*e);
        benchmark::DoNotOptimize(e->Frame.Data());
    }
}

// A saver sleeps 40 ms between frames while the X server fills the screen,
// and wakes to caches full of the server's work: each frame here starts
// after 32 MB were written elsewhere (outside the timing), about what the
// server writes for one 3840 x 2160 frame.
constexpr int kColdFrames = 150;

void ProductionColdCache(benchmark::State& state, const SceneSettings& settings)
{
    auto e = SceneOf(settings);
    std::vector<uint8_t> elsewhere(32u << 20);
    uint8_t stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(elsewhere.begin(), elsewhere.end(), ++stamp);
        benchmark::DoNotOptimize(elsewhere.data());
        state.ResumeTiming();
        RenderFrame(*e);
        benchmark::DoNotOptimize(e->Frame.Data());
    }
}

void Reference(benchmark::State& state, const SceneSettings& settings)
{
    auto e = SceneOf(settings);
    for (auto _ : state) {
        reference::RenderFrame(*e);
        benchmark::DoNotOptimize(e->Frame.Data());
    }
}

// The summing step alone, on the scene's first frame.
void Summing(benchmark::State& state, const SceneSettings& settings)
{
    auto e = SceneOf(settings);
    int64_t iteration = 0;
    for (auto _ : state) {
        ClearFieldUntimed(state, *e, iteration++);
        SumBlobs(*e);
        benchmark::ClobberMemory();
    }
}

// Per drawn blob, the blob's covered cells added from a 32-bit source into
// the field: one straight run, no wrap, no tables.
void AddRun(int32_t* __restrict target, const int32_t* __restrict source, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) target[i] += source[i];
}

void Floor(benchmark::State& state, const SceneSettings& settings)
{
    auto e = SceneOf(settings);
    std::vector<int64_t> perBlob;
    const int r = e->Settings.BlobRadius;
    for (int b = 0; b < e->Settings.BlobCount; ++b) {
        int64_t cells = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) cells += e->Kernel(dy, dx) > e->Blobs[b].Bias;
        perBlob.push_back(cells);
    }
    std::vector<int32_t> source(e->FieldGrid.size(), 1);
    int64_t iteration = 0;
    for (auto _ : state) {
        ClearFieldUntimed(state, *e, iteration++);
        for (const int64_t cells : perBlob) AddRun(e->FieldGrid.data(), source.data(), cells);
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = static_cast<double>(CoveredCells(*e));
}

void TablesWithStamps(benchmark::State& state)
{
    auto e = SceneOf(Synthetic(ShadeSoft, 128, 128, 320));
    for (auto _ : state) BuildTables(*e, 128);
}

void StampsAlone(benchmark::State& state)
{
    auto e = SceneOf(Synthetic(ShadeSoft, 128, 128, 320));
    for (auto _ : state) BuildBlobStamps(*e, 128);
}

// --- table ---------------------------------------------------------------------

// A time in ms or a ratio, or "-" where a benchmark was filtered out.
std::string Milliseconds(double microseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", microseconds / 1000);
    return microseconds > 0 ? text : "-";
}

std::string Ratio(double numerator, double denominator, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, numerator / denominator);
    return numerator > 0 && denominator > 0 ? text : "-";
}

void PrintTable(const std::vector<Case>& cases, const std::map<std::string, double>& us)
{
    auto at = [&us](const std::string& name) {
        const auto found = us.find(name);
        return found == us.end() ? 0.0 : found->second;
    };
    std::printf("\n| case | reference ms | production ms | cold production ms | floor ms | summing ms | "
                "reference / production | production / floor | summing / floor |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Case& c : cases) {
        const double ref = at(c.Name + "/reference"), prod = at(c.Name + "/production");
        const double cold = at(c.Name + "/production cold");
        const double floor = at(c.Name + "/floor"), sum = at(c.Name + "/summing");
        if (ref == 0 && prod == 0 && cold == 0 && floor == 0 && sum == 0) continue; // filtered out of this run
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", c.Name.c_str(), Milliseconds(ref).c_str(),
            Milliseconds(prod).c_str(), Milliseconds(cold).c_str(), Milliseconds(floor).c_str(), Milliseconds(sum).c_str(),
            Ratio(ref, prod, "%.1f").c_str(), Ratio(prod, floor, "%.2f").c_str(), Ratio(sum, floor, "%.2f").c_str());
    }
    const double tables = at("BuildTables r128"), stamps = at("BuildBlobStamps r128");
    if (tables > 0) std::printf("\nBuildTables at radius 128: %s ms\n", Milliseconds(tables).c_str());
    if (stamps > 0) std::printf("Cutting and folding the stamps alone: %s ms\n", Milliseconds(stamps).c_str());
}

} // namespace
} // namespace mv

double Least(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// --baseline-vectors: times the shading loops built for the baseline
// instruction set even where AVX2 is available.
bool TakeBaselineFlag(int& argc, char** argv)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--baseline-vectors")
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

int main(int argc, char** argv)
{
    using namespace mv;
    if (TakeBaselineFlag(argc, argv)) AllowWideVectors(false);
    const std::vector<Case> cases = Cases();
    auto add = [](const std::string& name, auto&& body) {
        return benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);
    };
    for (const Case& c : cases) {
        const SceneSettings s = c.Settings;
        add(c.Name + "/reference", [s](benchmark::State& state) { Reference(state, s); });
        add(c.Name + "/production", [s](benchmark::State& state) { Production(state, s); });
        // Writing the 32 MB takes far longer than a frame: a fixed count of
        // frames keeps the run short.
        add(c.Name + "/production cold", [s](benchmark::State& state) {
            ProductionColdCache(state, s);
        })->Iterations(kColdFrames);
        add(c.Name + "/floor", [s](benchmark::State& state) { Floor(state, s); });
        add(c.Name + "/summing", [s](benchmark::State& state) { Summing(state, s); });
    }
    add("BuildTables r128", TablesWithStamps);
    add("BuildBlobStamps r128", StampsAlone);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    mv::bench::LeastTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nShading loops: %s\n", WideVectorsInUse() ? "AVX2" : "baseline x86-64");
    PrintTable(cases, reporter.Times);
    return 0;
}
