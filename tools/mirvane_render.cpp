// mirvane-render: renders frames of a preset without a display, for stills,
// animations and checking the engine from outside.
//
//   mirvane-render [--preset NAME|INDEX | --preset-text TEXT] [--size N]
//                  [--seed S] [--frames K] [--out PATTERN] [--state FILE]
//                  [--dump-state FILE] [--config-dir DIR] [--list-presets]
//
// PATTERN names one PNG or PPM file per frame, or one animated GIF that
// holds them all. Errors print one line on stderr and exit with status 2;
// usage errors come before anything is written. A GIF is written under a
// temporary name beside its target and renamed when complete, so a run that
// fails or is stopped never leaves a half-written file under that name.
#include "common/int_text.h"
#include "common/mv_error.h"
#include "engine/engine.h"
#include "platform/posix/settings_directory.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"
#include "tools/image_files.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mv::tools {
namespace {

constexpr int kUsageError = 2;
constexpr int kMaxFrames = 1000000;

struct Options {
    std::optional<std::string> preset;
    std::optional<std::string> presetText;
    std::optional<int32_t> size;
    std::optional<uint64_t> seed;
    int32_t frames = 1;
    std::optional<std::string> outPattern;
    std::optional<std::string> stateFile;
    std::optional<std::string> dumpFile;
    std::optional<std::string> configDir;
    bool listPresets = false;
    bool help = false;
    bool version = false;
};

// A usage or input error: one line for the user, exit status 2.
struct UsageError {
    std::string message;
};

const char* const kUsage = "usage: mirvane-render [--preset NAME|INDEX|-1 | --preset-text TEXT] [--size N] [--seed S]\n"
                           "                      [--frames K] [--out PATTERN.png|PATTERN.ppm|NAME.gif] [--state FILE]\n"
                           "                      [--dump-state FILE] [--config-dir DIR] [--list-presets]\n"
                           "       mirvane-render --help | --version\n"
                           "--preset -1 draws a preset at random (from --seed when given).\n";

int32_t IntegerArgument(const std::string& option, const std::string& text, int32_t low, int32_t high)
{
    const auto value = ParseInteger(text, HexPrefix::DollarOnly);
    if (!value || *value < low || *value > high)
        throw UsageError { option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)
            + ", not '" + text + "'" };
    return *value;
}

uint64_t SeedArgument(const std::string& text)
{
    const std::string range = "0 to " + std::to_string(UINT64_MAX);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError { "--seed takes a whole number from " + range + ", not '" + text + "'" };
    uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error == std::errc::result_out_of_range) throw UsageError { "--seed " + text + " is out of range (" + range + ")" };
    return seed;
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError { arg + " needs a value" };
            return argv[++i];
        };
        if (arg == "--preset")
            o.preset = value();
        else if (arg == "--preset-text")
            o.presetText = value();
        else if (arg == "--size")
            o.size = IntegerArgument(arg, value(), kMinImageSize, kMaxImageSize);
        else if (arg == "--seed")
            o.seed = SeedArgument(value());
        else if (arg == "--frames")
            o.frames = IntegerArgument(arg, value(), 1, kMaxFrames);
        else if (arg == "--out")
            o.outPattern = value();
        else if (arg == "--state")
            o.stateFile = value();
        else if (arg == "--dump-state")
            o.dumpFile = value();
        else if (arg == "--config-dir")
            o.configDir = value();
        else if (arg == "--list-presets")
            o.listPresets = true;
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else
            throw UsageError { "unknown argument '" + arg + "' (see --help)" };
    }
    if (o.preset && o.presetText) throw UsageError { "--preset and --preset-text exclude each other" };
    return o;
}

// --- output names ---------------------------------------------------------

// The pattern with its one %d (or %0Nd) replaced by the frame number; "%%"
// stands for a percent sign. Anything else after a % is refused, so the
// pattern can never be read as more than one number.
struct OutputPattern {
    std::string before, after;
    int width = 0;
    bool numbered = false;
    ImageFormat format = ImageFormat::Png;

    std::string For(int frame) const
    {
        if (!numbered) return before;
        std::string number = std::to_string(frame);
        if (static_cast<int>(number.size()) < width) number.insert(0, static_cast<size_t>(width) - number.size(), '0');
        return before + number + after;
    }
};

OutputPattern ParsePattern(const std::string& pattern, int frames)
{
    OutputPattern out;
    std::string* part = &out.before;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *part += pattern[i];
            continue;
        }
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            *part += '%';
            i = j;
            continue;
        }
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        if (j >= pattern.size() || pattern[j] != 'd' || out.numbered || j - i - 1 > 2)
            throw UsageError { "--out takes a file name with at most one %d, not '" + pattern + "'" };
        out.width = j > i + 1 ? std::stoi(pattern.substr(i + 1, j - i - 1)) : 0;
        out.numbered = true;
        part = &out.after;
        i = j;
    }
    if (!FormatForPath(pattern, out.format))
        throw UsageError { "--out must name a .png, .ppm or .gif file, not '" + pattern + "'" };
    if (out.format == ImageFormat::Gif) {
        if (out.numbered) throw UsageError { "--out NAME.gif takes no %d: every frame goes into that one file" };
    } else if (frames > 1 && !out.numbered) {
        throw UsageError { "--out needs a %d for the frame number when more than one frame is rendered" };
    }
    return out;
}

// The GIF being written, under its temporary name: a stop by signal removes
// it, so that an interrupted run leaves nothing behind. A plain array, since
// the signal handler may only read it and call unlink.
char g_unfinishedGif[4096] = "";

extern "C" void RemoveUnfinishedGifAndStop(int signalNumber)
{
    if (g_unfinishedGif[0]) ::unlink(g_unfinishedGif);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Where the frames go: one file each, or all of them into one GIF.
class FrameOutput {
public:
    explicit FrameOutput(const std::optional<OutputPattern>& pattern)
        : m_pattern(pattern)
    {
    }

    ~FrameOutput()
    {
        if (m_gifOpen) {
            m_gif.Close();
            Discard();
        }
    }

    void Write(const FrameImage& frame, int number)
    {
        if (!m_pattern) return;
        const std::string path = m_pattern->For(number);
        if (m_pattern->format != ImageFormat::Gif) {
            if (!WriteImage(frame, path, m_pattern->format)) throw UsageError { "cannot write '" + path + "'" };
            return;
        }
        if (!m_gifOpen) OpenGif(path, frame.Width());
        switch (m_gif.AddFrame(frame)) {
        case GifAnimation::Result::Ok:
            return;
        case GifAnimation::Result::TooManyColours:
            throw UsageError { "frame " + std::to_string(number)
                + " has more than 256 colours, which a GIF cannot hold exactly" };
        case GifAnimation::Result::WriteFailed:
            throw UsageError { "cannot write '" + path + "'" };
        }
    }

    void Finish()
    {
        if (!m_gifOpen) return;
        m_gifOpen = false;
        const std::string target = m_pattern->For(0);
        if (!m_gif.Close() || std::rename(m_temporary.c_str(), target.c_str()) != 0) {
            Discard();
            throw UsageError { "cannot write '" + target + "'" };
        }
        g_unfinishedGif[0] = '\0';
    }

private:
    // The temporary file lies in the target's folder, so the rename that
    // completes it never crosses file systems.
    void OpenGif(const std::string& target, int edge)
    {
        std::string temporary = target + ".XXXXXX";
        if (temporary.size() >= sizeof g_unfinishedGif) throw UsageError { "the name '" + target + "' is too long" };
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) throw UsageError { "cannot write '" + target + "'" };
        // mkstemp makes the file private; the finished GIF gets the
        // permissions any new file of the user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        ::close(fd);
        m_temporary = temporary;
        std::memcpy(g_unfinishedGif, temporary.c_str(), temporary.size() + 1);
        // A signal the caller ignores (nohup, a background job's Ctrl+C)
        // stays ignored.
        for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            if (std::signal(signalNumber, RemoveUnfinishedGifAndStop) == SIG_IGN) std::signal(signalNumber, SIG_IGN);
        if (!(m_gifOpen = m_gif.Open(temporary, edge))) {
            Discard();
            throw UsageError { "cannot write '" + target + "'" };
        }
    }

    void Discard()
    {
        g_unfinishedGif[0] = '\0';
        std::remove(m_temporary.c_str());
    }

    const std::optional<OutputPattern>& m_pattern;
    GifAnimation m_gif;
    bool m_gifOpen = false;
    std::string m_temporary;
};

// --- blob state files -----------------------------------------------------

bool InRange(const nlohmann::json& value, int low, int high)
{
    return value.get<int64_t>() >= low && value.get<int64_t>() <= high;
}

// A state file is a few kilobytes; the bound keeps a wrong name (a disk
// image, /dev/zero) from being read whole.
constexpr size_t kMaxStateBytes = 16 << 20;

BlobArray ReadState(const std::string& path)
{
    // Read without blocking, so that a FIFO or a device is refused by name
    // instead of holding the run or failing deep inside the JSON reader.
    const FileContents file = ReadRegularFile(path, kMaxStateBytes);
    const std::string bad = "the state file '" + path + "' ";
    switch (file.status) {
    case FileContents::Result::Read:
        break;
    case FileContents::Result::NotRegular:
        throw UsageError { bad + "is not a regular file" };
    case FileContents::Result::TooLarge:
        throw UsageError { bad + "is larger than " + std::to_string(kMaxStateBytes >> 20) + " MiB" };
    case FileContents::Result::Missing:
    case FileContents::Result::Unreadable:
        throw UsageError { "cannot read the state file '" + path + "'" };
    }
    nlohmann::json doc = nlohmann::json::parse(file.text, nullptr, false);
    if (doc.is_discarded()) throw UsageError { bad + "is not valid JSON" };
    if (!doc.is_object() || !doc.contains("blobs") || !doc["blobs"].is_array())
        throw UsageError { bad + "needs an object with a \"blobs\" array" };
    const auto& rows = doc["blobs"];
    if (rows.size() != kBlobCapacity) throw UsageError { bad + "needs exactly 128 blobs, not " + std::to_string(rows.size()) };
    BlobArray blobs {};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const std::string where = bad + "has a bad blob " + std::to_string(i);
        if (!row.is_array() || row.size() != 5) throw UsageError { where + ": expected [X, Y, Bias, DX, DY]" };
        static constexpr const char* kFields[] = { "X", "Y", "Bias", "DX", "DY" };
        for (size_t field = 0; field < 5; ++field)
            if (!row[field].is_number_integer())
                throw UsageError { where + ": " + kFields[field] + " must be a whole number, not " + row[field].dump() };
        if (!InRange(row[0], -4, 403) || !InRange(row[1], -4, 403)) throw UsageError { where + ": X and Y lie in -4..403" };
        if (!InRange(row[2], 0, 15)) throw UsageError { where + ": Bias lies in 0..15" };
        if (!InRange(row[3], -4, 4) || !InRange(row[4], -4, 4)) throw UsageError { where + ": DX and DY lie in -4..4" };
        blobs[i] = Blob { row[0].get<int32_t>(), row[1].get<int32_t>(), row[2].get<int32_t>(), row[3].get<int32_t>(),
            row[4].get<int32_t>() };
    }
    return blobs;
}

std::string StateLine(int frame, const BlobArray& blobs)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Blob& b : blobs) rows.push_back({ b.X, b.Y, b.Bias, b.DX, b.DY });
    return nlohmann::ordered_json { { "frame", frame }, { "blobs", rows } }.dump();
}

// --- presets --------------------------------------------------------------

void LoadPresetList(const Options& o, PresetStore& store)
{
    IniFile file(o.configDir ? std::filesystem::path(*o.configDir) / kSettingsFileName : SettingsFilePath(kSettingsFileName));
    LoadSettings(store, file);
}

// An index of the preset list, -1 for one drawn at random (as the saver
// takes it), or a preset's name.
int32_t FindPreset(const PresetStore& store, const std::string& wanted)
{
    if (wanted == "-1") return -1;
    if (const auto index = ParseInteger(wanted, HexPrefix::DollarOnly);
        index && wanted.find_first_not_of("0123456789") == std::string::npos) {
        if (*index >= 0 && *index < store.Count()) return *index;
        throw UsageError { "no preset has the index " + wanted + " (0 to " + std::to_string(store.Count() - 1) + ")" };
    }
    if (const auto named = store.IndexOfName(wanted)) return *named;
    throw UsageError { "unknown preset '" + wanted + "' (see --list-presets)" };
}

void ChooseScene(const Options& o, PresetStore& store, EngineState& engine)
{
    try {
        if (o.presetText)
            DecodePreset(*o.presetText, engine.Settings);
        else if (o.preset && FindPreset(store, *o.preset) >= 0)
            DecodePreset(store.At(FindPreset(store, *o.preset)), engine.Settings);
        else {
            if (o.preset) store.PresetIndex = -1; // at random, from the seed
            SelectPreset(store, engine.Settings, engine.Rng);
        }
    } catch (const MvError& error) {
        throw UsageError { std::string("the preset does not decode: ") + error.what() };
    }
    if (o.presetText && o.presetText->find('|') == std::string::npos)
        throw UsageError { "--preset-text needs a preset text of the form Name|digits" };
    if (o.size) engine.Settings.ImageSize = *o.size;
}

void ListPresets(const PresetStore& store)
{
    for (int32_t i = 0; i < store.Count(); ++i) {
        const std::string& text = store.PresetList[static_cast<size_t>(i)];
        std::cout << i << '\t' << PresetNameOf(text) << '\t' << text << '\n';
    }
}

// --- the run --------------------------------------------------------------

int Run(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv);
    if (o.help) {
        std::cout << kUsage;
        return 0;
    }
    if (o.version) {
        std::cout << "mirvane-render " MV_VERSION "\n";
        return 0;
    }
    PresetStore store;
    LoadPresetList(o, store);
    if (o.listPresets) {
        ListPresets(store);
        return 0;
    }

    EngineState& engine = Engine();
    const uint64_t seed = o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    PrepareEngine(engine, seed);
    ChooseScene(o, store, engine);
    const std::optional<OutputPattern> out = o.outPattern ? std::optional(ParsePattern(*o.outPattern, o.frames)) : std::nullopt;
    const std::optional<BlobArray> state = o.stateFile ? std::optional(ReadState(*o.stateFile)) : std::nullopt;

    InitScene(engine);
    if (state) engine.Blobs = *state;

    std::ofstream dump;
    if (o.dumpFile) {
        dump.open(*o.dumpFile, std::ios::trunc);
        if (!dump) throw UsageError { "cannot write the state file '" + *o.dumpFile + "'" };
    }
    FrameOutput frames(out);
    for (int frame = 0; frame < o.frames; ++frame) {
        if (dump.is_open()) dump << StateLine(frame, engine.Blobs) << '\n';
        RenderFrame(engine);
        frames.Write(engine.Frame, frame);
    }
    frames.Finish();
    if (dump.is_open() && !dump.flush()) throw UsageError { "cannot write the state file '" + *o.dumpFile + "'" };
    return 0;
}

} // namespace
} // namespace mv::tools

int main(int argc, char** argv)
{
    try {
        return mv::tools::Run(argc, argv);
    } catch (const mv::tools::UsageError& error) {
        std::cerr << "mirvane-render: " << error.message << '\n';
    } catch (const std::exception& error) {
        std::cerr << "mirvane-render: " << error.what() << '\n';
    }
    return mv::tools::kUsageError;
}
