// Preset text, built-in presets, preset list and settings file.
//
// Sections:
//   built-in presets
//   preset text      - EncodePreset, DecodePreset
//   preset list      - PresetStore, LoadSettings, SaveSettings, SelectPreset
#include "presets/mv_util.h"

#include "common/int_text.h"
#include "common/mv_error.h"
#include "common/zed_code.h"
#include "presets/setting_fields.h"

#include <algorithm>
#include <map>

namespace mv {

// --- built-in presets -----------------------------------------------------

// Their order is stored data: the settings file names the chosen preset by
// its index in the list, whose first 18 entries are these.
const std::array<std::string_view, BuiltInPresetCount> BuiltInPresets = {
    "Cow|01016048200000255223175127079031000000000255127127127063000000000000255175183127071015000000",
    "Zebra|08016048144000255000255000255000255000000255000255000255000255000000255000255000255000255000",
    "Negative|18008064160000255000255000255000255000000255000255000255000255000000255000255000255000255000",
    "Black Fog|18016048144001032064096128160192224255001032064096128160192224255001032064096128160192224255",
    "Grafik|08004080160000255255255000255255255255000255255255000255255255255000255255255000255255255255",
    "Fat Cloud|28020040144000000064128192255255255255128080169240255255255255255255255255255255255192128064",
    "Giraffe|08004080160255255240200160200240255255255224160096032096160224255192112032000000000032112192",
    "Lava|18016040144000192255255255255255255255000040080120160200240255255000000000000000032096160224",
    "Bubblegum|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255",
    "Blue Ghost|18004080192192112032000000000032112192255224160096032096160224255255255240200160200240255255",
    "Pink|02008064240255255255255255255255255255255223191159127095063031000255231207183159135111087063",
    "Bacteria|18006048240135175215255215175135095055207231255231207183159135111223255223191159127095063031",
    "Camouflage|04008064240255224160096032112032000000255255240200160224160096032192112032000000255240200160",
    "Purple Dream|18008064224192160128160192224255255255000032064096128160192224255255223191159127095063031000",
    "Sugar|28016048128000128255255255255255128000255255255192128192255255255128128128128255128128128128",
    "Conception|06004048320191175159143127079031000000207199191183143103063023000223223223191159127095063031",
    "Boiling Point|06080016120191207223175127079031000000127127127127127063000000000159167175183127071015000000",
    "Bubblicious|28048016192128255255255255255255255255255255255224192160128064128255255192128064000000064000",
};

// --- preset text ----------------------------------------------------------

namespace {

// A byte is at most 255, so each entry fills exactly three characters and the nine entries of a
// channel always take 27.
void AppendChannel(std::string& text, const std::array<uint8_t, kPaletteSize>& channel)
{
    for (uint8_t value : channel) text += PadNumber(value, 3, '0');
}

// The characters at 1-based positions first..first+width-1 of the numeric
// part, shortened where the part ends early.
std::string_view Slice(std::string_view digits, int first, int width)
{
    const size_t start = static_cast<size_t>(first - 1);
    // substr throws std::out_of_range when it starts past the end, so a text that ends early gives
    // an empty slice here and the conversion decides what becomes of it.
    if (start >= digits.size()) return {};
    return digits.substr(start, static_cast<size_t>(width));
}

int32_t ConvertSlice(std::string_view digits, int first, int width)
{
    return StrToInt(Slice(digits, first, width), HexPrefix::DollarOnly);
}

// Entry i starts at first + 3 * i: for the reds, entry 0 is read at 12 to 14 and entry 8 at 36 to
// 38, just before the greens at 39. The cast keeps the low eight bits, so a field of 300 is stored
// as 44.
void DecodeChannel(std::string_view digits, int first, std::array<uint8_t, kPaletteSize>& channel)
{
    for (int i = 0; i < kPaletteSize; ++i) channel[i] = static_cast<uint8_t>(ConvertSlice(digits, first + 3 * i, 3));
}

} // namespace

std::string EncodePreset(const std::string& name, const SceneSettings& s)
{
    std::string text = name + "|";
    text += std::to_string(s.ShadeMode);
    // Fields are appended in table order without a look at TextFirst, so the order and widths in
    // kNumberFields must agree with the positions DecodePreset reads: 2, 3, 6 and 9, with the reds
    // following at 12.
    for (const NumberField* field : kNumberFields) text += PadNumber(s.*field->Member, field->TextWidth, '0');
    AppendChannel(text, s.PaletteRed);
    AppendChannel(text, s.PaletteGreen);
    AppendChannel(text, s.PaletteBlue);
    return text;
}

void DecodePreset(const std::string& text, SceneSettings& s)
{
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return;
    s.PresetName = text.substr(0, bar);
    // Positions count from the character after the first bar. In "Zebra|08016048144000255..." the
    // style is 0, the levels 8, the count 016, the radius 048, the size 144, and the reds begin
    // 000, 255. The view points into text, so it holds only during this call.
    const std::string_view digits = std::string_view(text).substr(bar + 1);
    s.ShadeMode = static_cast<uint8_t>(ConvertSlice(digits, kStyleTextFirst, 1));
    for (const NumberField* field : kNumberFields) s.*field->Member = ConvertSlice(digits, field->TextFirst, field->TextWidth);
    DecodeChannel(digits, kRedTextFirst, s.PaletteRed);
    DecodeChannel(digits, kGreenTextFirst, s.PaletteGreen);
    DecodeChannel(digits, kBlueTextFirst, s.PaletteBlue);
}

// The checks run in order and the first that fails gives the message. An empty name passes them
// all.
std::optional<std::string> PresetNameProblem(const std::string& name)
{
    if (name.find('|') != std::string::npos) return "A preset name cannot contain \"|\".";
    // The file keeps a NUL byte no better than a line break: both are written
    // as blanks.
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return "A preset name must fit on one line.";
    // front() is undefined on an empty string, hence the test for empty first.
    if (!name.empty() && (name.front() == ' ' || name.front() == '\t')) return "A preset name cannot begin with a blank.";
    // The limit is 1023 - 1 - 92 = 930, counted in bytes as size() does, so a name of two-byte
    // letters may hold 465 of them.
    if (name.size() > kMaxPresetNameBytes)
        return "A preset name cannot be longer than " + std::to_string(kMaxPresetNameBytes)
            + " characters (fewer with letters beyond plain ASCII, which take two to four each).";
    return std::nullopt;
}

std::optional<std::string> DecodeWholePreset(const std::string& text, SceneSettings& settings)
{
    // DecodePreset returns quietly when there is no bar, which would look like success here.
    if (text.find('|') == std::string::npos) return kNotAPresetTextMessage;
    // DecodePreset writes field by field and may throw between two of them, so it works on a copy.
    // The copy starts from settings so that members the text does not carry keep their values.
    SceneSettings decoded = settings;
    try {
        DecodePreset(text, decoded);
    } catch (const MvError& error) {
        return std::string(error.what());
    }
    settings = decoded;
    return std::nullopt;
}

std::string PresetNameOf(std::string_view text)
{
    // Without a bar, find gives npos, and substr with that length takes the whole text.
    return std::string(text.substr(0, text.find('|')));
}

// --- preset list ----------------------------------------------------------

const std::string& PresetStore::At(int32_t index) const
{
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    return PresetList[static_cast<size_t>(index)];
}

// Names are compared exactly, case included. In a list built by LoadSettings the built-in presets
// come first, so a user preset that shares a built-in's name is not the one found.
std::optional<int32_t> PresetStore::IndexOfName(std::string_view name) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (PresetNameOf(PresetList[static_cast<size_t>(i)]) == name) return i;
    return std::nullopt;
}

PresetStore& Presets()
{
    // Created on the first call and never deleted, so the reference stays valid even in
    // destructors of static objects that run at exit.
    static PresetStore* const instance = new PresetStore();
    return *instance;
}

namespace {

std::string UserPresetKey(int32_t n)
{
    return "preset_" + std::to_string(n);
}

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// through untouched.
std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// n for a key "preset_n" with n in plain decimal without leading zeros (the
// only spelling the loop of keys preset_0, preset_1, ... would ask for).
std::optional<int32_t> UserPresetNumber(const std::string& key)
{
    const std::string prefix = "preset_";
    const std::string lower = LowerCase(key);
    // The <= also turns away a bare "preset_" with no digits. "preset_num" gets past this line and
    // fails the digit test below.
    if (lower.size() <= prefix.size() || lower.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = lower.substr(prefix.size());
    // Ten digits are as many as INT32_MAX has, so std::stoll cannot overflow; values from
    // 2147483648 to 9999999999 are left for the range check after it.
    if (digits.size() > 10 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    const long long n = std::stoll(digits);
    if (n > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(n);
}

// The user-preset numbers below count that exist in the section, rising.
std::vector<int32_t> ExistingUserPresetNumbers(ProfileFile& file, int32_t count)
{
    std::vector<int32_t> numbers;
    for (const std::string& key : file.KeyNames(kSettingsSection)) {
        auto n = UserPresetNumber(key);
        if (n && *n < count) numbers.push_back(*n);
    }
    // Keys come in file order, which a hand edit can change. Sorting by number puts preset_2
    // before preset_10, and std::unique needs equal numbers side by side. "preset_3" and
    // "PRESET_3" are the same number, and without this would load one preset twice.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// "preset_num", or every number when it is there but does not convert (a
// count past the integer range, a stray letter): the presets that exist are
// the user's, and a count that reads as 0 would drop them all at the next
// save. A missing count means no user presets were ever saved.
int32_t StoredCount(ProfileFile& file)
{
    const auto text = file.ReadValue(kSettingsSection, "preset_num");
    if (!text) return 0;
    return ParseInteger(*text, HexPrefix::DollarOrZeroX).value_or(INT32_MAX);
}

} // namespace

void LoadSettings(PresetStore& store, ProfileFile& file)
{
    store.PresetList.assign(BuiltInPresets.begin(), BuiltInPresets.end());
    // The index is stored unchecked, as the user presets are not in the list yet; SelectPreset
    // tests it against the finished list.
    store.PresetIndex = file.ReadInteger(kSettingsSection, "preset", kRandomPreset);
    store.StoredUserPresetCount = StoredCount(file);
    if (store.StoredUserPresetCount <= 0) return;
    for (int32_t n : ExistingUserPresetNumbers(file, store.StoredUserPresetCount)) {
        std::string text = file.ReadString(kSettingsSection, UserPresetKey(n), "");
        // A skipped key leaves no gap in the list: with only preset_0 and preset_2 present, they
        // become entries 18 and 19, and the next save writes them as preset_0 and preset_1.
        if (!text.empty()) store.PresetList.push_back(std::move(text));
    }
}

void SaveSettings(const PresetStore& store, ProfileFile& file)
{
    const int32_t userCount = store.Count() - BuiltInPresetCount;
    file.WriteInteger(kSettingsSection, "preset", store.PresetIndex);
    // ProfileFile has no way to delete a key, so after the list shrinks the higher preset keys
    // stay in the file; this count is what keeps the next load from reading them. A list shorter
    // than the built-in presets gives a negative userCount, stored as 0.
    file.WriteInteger(kSettingsSection, "preset_num", Clamp(userCount, 0, kMaxStoredUserPresets));
    for (int32_t i = BuiltInPresetCount; i < store.Count(); ++i)
        file.WriteString(kSettingsSection, UserPresetKey(i - BuiltInPresetCount), store.PresetList[static_cast<size_t>(i)]);
    // An IniFile holds the writes in memory until this call, so the index, the count and the
    // presets reach the disk together.
    file.Commit();
}

void SelectPreset(PresetStore& store, SceneSettings& settings, Random& rng)
{
    // An empty list would leave nothing to draw from, and At would throw for whatever index came
    // out.
    if (store.Count() == 0) store.PresetList.assign(BuiltInPresets.begin(), BuiltInPresets.end());
    const bool known = store.PresetIndex >= 0 && store.PresetIndex < store.Count();
    // The drawn index replaces kRandomPreset or the stale index in the store, so a SaveSettings
    // with the same store afterwards writes the drawn one.
    if (!known) store.PresetIndex = rng.R(store.Count());
    const std::string& text = store.At(store.PresetIndex);
    DecodePreset(text.find('|') == std::string::npos ? std::string(BuiltInPresets[0]) : text, settings);
}

// --- profile file helpers -------------------------------------------------

int32_t ProfileFile::ReadInteger(const std::string& section, const std::string& key, int32_t fallback)
{
    const auto value = ReadValue(section, key);
    if (!value) return fallback;
    // A value that is there but does not convert gives the fallback just as a missing key does, so
    // callers cannot tell the two apart.
    return ParseInteger(*value, HexPrefix::DollarOrZeroX).value_or(fallback);
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback)
{
    return ReadValue(section, key).value_or(fallback);
}

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteValue(section, key, std::to_string(value));
}

void ProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    WriteValue(section, key, value);
}

} // namespace mv
