// The preset list and the settings file: LoadSettings, SaveSettings,
// SelectPreset, the text file's format and its atomic replacement.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#ifndef _WIN32
#include "platform/posix/settings_directory.h"
#include "tests/hostile_files.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace mv {
namespace {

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

std::string UserPreset(const std::string& name)
{
    return name + std::string(BuiltInPresets[5]).substr(9);
}

PresetStore Loaded(const std::string& text)
{
    MemoryProfile file(text);
    PresetStore store;
    LoadSettings(store, file);
    return store;
}

// What a save says when it is refused, or "(saved)" when it went through.
std::string SaveRefusal(const PresetStore& store, ProfileFile& file)
{
    try {
        SaveSettings(store, file);
        return "(saved)";
    } catch (const MvError& error) {
        return error.what();
    }
}

TEST(LoadSettings, NoFileGivesTheBuiltInsAndRandom)
{
    const PresetStore store = Loaded("");
    EXPECT_EQ(store.Count(), 18);
    EXPECT_EQ(store.PresetIndex, -1);
    EXPECT_EQ(store.StoredUserPresetCount, 0);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(store.PresetList[i], BuiltInPresets[i]);
}

TEST(LoadSettings, ReadsOnlyTheCountedKeysThatExist)
{
    const std::string a = UserPreset("A"), b = UserPreset("B"), c3 = UserPreset("C");
    const std::string longText = UserPreset(std::string(2000, 'n'));
    // A character across the 1023rd byte: "\xC3\xA9" is e acute, the next a
    // four-byte one.
    const std::string acuteAcross = std::string(1022, 'n') + "\xC3\xA9" + UserPreset("");
    const std::string fourAcross = std::string(1021, 'n') + "\xF0\x9F\x90\x84" + UserPreset("");
    struct Case {
        std::string text;
        std::vector<std::string> users;
        int32_t index;
    };
    const Case cases[] = {
        { "[Mirvane]\npreset=3\npreset_num=3\npreset_0=" + a + "\npreset_2=" + c3 + "\n", { a, c3 }, 3 },
        { "[Mirvane]\npreset_num=2\npreset_0=" + a + "\npreset_1=" + b + "\npreset_2=" + c3 + "\n", { a, b }, -1 },
        { "[Mirvane]\npreset_num=0\npreset_0=" + a + "\n", {}, -1 },
        { "[Mirvane]\npreset_num=-4\npreset_0=" + a + "\n", {}, -1 },
        // A count that does not convert reads every preset there is.
        { "[Mirvane]\npreset=x\npreset_num=two\npreset_0=" + a + "\n", { a }, -1 },
        { "[Mirvane]\npreset_num=99999999999\npreset_0=" + a + "\npreset_5=" + c3 + "\n", { a, c3 }, -1 },
        { "[Mirvane]\npreset_num=\npreset_1=" + b + "\n", { b }, -1 },
        { "[Mirvane]\npreset_0=" + a + "\n", {}, -1 }, // no count at all: nothing was saved
        { "[Mirvane]\npreset_num=3\npreset_0=" + a + "\npreset_1=\npreset_2=" + c3 + "\n", { a, c3 }, -1 },
        { "[mirvane]\nPRESET= 7\nPreset_Num=$2\nPRESET_1=" + b + "\npreset_0=" + a + "\n", { a, b }, 7 },
        { "[Mirvane]\npreset=0x13\npreset_num=2\npreset_00=" + a + "\npreset_+1=" + b + "\n", {}, 19 },
        { "[Other]\npreset=4\npreset_num=1\npreset_0=" + a + "\n[Mirvane]\npreset=5\n", {}, 5 },
        // Values are read up to 1023 characters.
        { "[Mirvane]\npreset_num=1\npreset_0=" + longText + "\n", { longText.substr(0, 1023) }, -1 },
        // Cut before a character that does not fit whole: half a character
        // saved back would leave a file that is not UTF-8, which Windows
        // then reads in the ANSI code page, garbling every other name in it.
        { "[Mirvane]\npreset_num=1\npreset_0=" + acuteAcross + "\n", { std::string(1022, 'n') }, -1 },
        { "[Mirvane]\npreset_num=1\npreset_0=" + fourAcross + "\n", { std::string(1021, 'n') }, -1 },
    };
    for (const Case& c : cases) {
        const PresetStore store = Loaded(c.text);
        ASSERT_GE(store.Count(), 18) << c.text;
        const std::vector<std::string> builtIns(store.PresetList.begin(), store.PresetList.begin() + 18);
        EXPECT_EQ(builtIns, std::vector<std::string>(BuiltInPresets.begin(), BuiltInPresets.end())) << c.text;
        const std::vector<std::string> users(store.PresetList.begin() + 18, store.PresetList.end());
        EXPECT_EQ(users, c.users) << c.text;
        EXPECT_EQ(store.PresetIndex, c.index) << c.text;
    }
}

TEST(LoadSettings, HugeCountReadsOnlyExistingKeys)
{
    MemoryProfile file(
        "[Mirvane]\npreset_num=2000000000\npreset_1=" + UserPreset("One") + "\npreset_7=" + UserPreset("Seven") + "\n");
    PresetStore store;
    LoadSettings(store, file);
    EXPECT_EQ(store.StoredUserPresetCount, 2000000000);
    ASSERT_EQ(store.Count(), 20);
    EXPECT_EQ(PresetNameOf(store.PresetList[18]), "One");
    EXPECT_EQ(PresetNameOf(store.PresetList[19]), "Seven");
    EXPECT_LT(file.reads, 10);
}

TEST(LoadSettings, RepeatedLoadsDoNotDuplicate)
{
    MemoryProfile file("[Mirvane]\npreset_num=1\npreset_0=" + UserPreset("A") + "\n");
    PresetStore store;
    LoadSettings(store, file);
    LoadSettings(store, file);
    EXPECT_EQ(store.Count(), 19);
}

TEST(SaveSettings, WritesChoiceCountAndUsersInOrderAndLoadsBack)
{
    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset("Mine"));
    store.PresetList.push_back(UserPreset("9 lives"));
    store.PresetIndex = 19;
    MemoryProfile file;
    SaveSettings(store, file);
    EXPECT_EQ(file.written, (std::vector<std::string> { "preset", "preset_num", "preset_0", "preset_1" }));
    EXPECT_EQ(file.Document().Get("Mirvane", "preset_num"), "2");
    PresetStore back;
    LoadSettings(back, file);
    EXPECT_EQ(back.PresetList, store.PresetList);
    EXPECT_EQ(back.PresetIndex, 19);
}

TEST(SaveSettings, StaleKeysStayButAreNotReadBack)
{
    MemoryProfile file;
    PresetStore store = Loaded("");
    for (const char* name : { "A", "B", "C", "D", "E" }) store.PresetList.push_back(UserPreset(name));
    SaveSettings(store, file);
    store.PresetList.erase(store.PresetList.begin() + 19); // B
    store.PresetList.erase(store.PresetList.begin() + 20); // D
    SaveSettings(store, file);
    EXPECT_EQ(file.Document().Get("Mirvane", "preset_num"), "3");
    EXPECT_TRUE(file.Document().Get("Mirvane", "preset_4").has_value());
    PresetStore back;
    LoadSettings(back, file);
    ASSERT_EQ(back.Count(), 21);
    EXPECT_EQ(PresetNameOf(back.PresetList[19]), "C");
    EXPECT_EQ(PresetNameOf(back.PresetList[20]), "E");
}

TEST(SaveSettings, CountStopsAt1024ButEveryPresetIsWritten)
{
    PresetStore store = Loaded("");
    for (int i = 0; i < 1030; ++i) {
        std::string name = std::to_string(i);
        store.PresetList.push_back(UserPreset(name));
    }
    MemoryProfile file;
    SaveSettings(store, file);
    EXPECT_EQ(file.Document().Get("Mirvane", "preset_num"), "1024");
    EXPECT_TRUE(file.Document().Get("Mirvane", "preset_1029").has_value());
    PresetStore back;
    LoadSettings(back, file);
    EXPECT_EQ(back.Count(), 18 + 1024);
}

TEST(SaveSettings, FailureRaisesTheWriteErrorAndChangesNothingInMemory)
{
    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset("A"));
    store.PresetIndex = 18;
    const PresetStore before = store;
    MemoryProfile file;
    file.failAt = "preset_0";
    EXPECT_EQ(SaveRefusal(store, file), "Unable to write to control.ini");
    EXPECT_EQ(store.PresetList, before.PresetList);
    EXPECT_EQ(file.written, (std::vector<std::string> { "preset", "preset_num" }));
}

TEST(SelectPreset, RandomChoiceDrawsEveryEntryAlike)
{
    PresetStore store = Loaded("[Mirvane]\npreset_num=2\npreset_0=" + UserPreset("A") + "\npreset_1=" + UserPreset("B") + "\n");
    Random rng(3);
    std::vector<int> counts(20);
    for (int i = 0; i < 20000; ++i) {
        store.PresetIndex = -1;
        SceneSettings s;
        SelectPreset(store, s, rng);
        ASSERT_GE(store.PresetIndex, 0);
        ASSERT_LT(store.PresetIndex, 20);
        EXPECT_EQ(s.PresetName, PresetNameOf(store.PresetList[store.PresetIndex]));
        ++counts[store.PresetIndex];
    }
    for (int count : counts) EXPECT_NEAR(count, 1000, 150);
}

// The stored choice is decoded; one that names no entry draws a built-in
// preset; a chosen entry without a bar shows the first built-in ("Cow").
TEST(SelectPreset, TheStoredChoiceAStaleIndexAndTextWithoutBarEachGiveAScene)
{
    constexpr int32_t kDrawn = INT32_MIN + 1; // any built-in entry, drawn at random
    struct Case {
        std::string text;
        std::optional<int32_t> index; // set after loading, when given
        int32_t chosen; // the entry chosen afterwards, or kDrawn
        const char* name; // the scene's preset, or null: the chosen entry's
        int32_t tile; // the scene's tile size, or 0: not checked
    };
    const Case cases[] = {
        { "", 7, 7, "Lava", 0 },
        { "", 18, kDrawn, nullptr, 0 },
        { "", 500, kDrawn, nullptr, 0 },
        { "", -2, kDrawn, nullptr, 0 },
        { "", INT32_MIN, kDrawn, nullptr, 0 },
        { "[Mirvane]\npreset=18\npreset_num=1\npreset_0=no bar here\n", std::nullopt, 18, "Cow", 200 },
    };
    Random rng(5);
    for (const Case& c : cases) {
        const std::string what = c.text + " index " + (c.index ? std::to_string(*c.index) : "as stored");
        PresetStore store = Loaded(c.text);
        if (c.index) store.PresetIndex = *c.index;
        SceneSettings s;
        SelectPreset(store, s, rng);
        if (c.chosen == kDrawn) {
            EXPECT_GE(store.PresetIndex, 0) << what;
            EXPECT_LT(store.PresetIndex, 18) << what;
        } else {
            EXPECT_EQ(store.PresetIndex, c.chosen) << what;
        }
        if (store.PresetIndex < 0 || store.PresetIndex >= store.Count()) continue;
        EXPECT_EQ(s.PresetName, c.name ? c.name : PresetNameOf(store.PresetList[store.PresetIndex])) << what;
        if (c.tile) {
            EXPECT_EQ(s.ImageSize, c.tile) << what;
        }
    }
}

TEST(SelectPreset, ConversionErrorsReachTheCaller)
{
    PresetStore store = Loaded("[Mirvane]\npreset=18\npreset_num=1\npreset_0=Bad|xx\n");
    SceneSettings s;
    Random rng(1);
    EXPECT_THROW(SelectPreset(store, s, rng), MvError);
    EXPECT_EQ(store.PresetIndex, 18);
}

TEST(IniDocument, KeepsForeignLinesAndAddsKeysInTheirSection)
{
    IniDocument doc = IniDocument::Parse("; a comment\r\n[Other]\r\nkey=1\r\n\r\n[Mirvane]\r\npreset=2\r\n[Last]\r\nx=y\r\n");
    doc.Set("Mirvane", "preset", "-1");
    doc.Set("MIRVANE", "preset_num", "0");
    doc.Set("New", "a", "b");
    EXPECT_EQ(doc.Serialize(),
        "; a comment\r\n[Other]\r\nkey=1\r\n\r\n[Mirvane]\r\npreset=-1\r\npreset_num=0\r\n[Last]\r\nx=y\r\n[New]\r\na=b\r\n");
}

// What a save writes over a file edited by hand (or by Notepad): every line
// it does not change comes back byte for byte, new lines take the file's
// line end, and a byte-order mark neither hides the section nor goes away.
TEST(IniDocument, LinesASaveDoesNotChangeComeBackByteForByte)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string before;
        std::vector<std::pair<std::string, std::string>> sets; // key, value in [Mirvane]
        std::string after;
    };
    const Case cases[] = {
        // Quotes, blanks and CRLF of lines whose value stays.
        { "[Mirvane]\r\n  preset = \"3\"  \r\npreset_num =2\r\n; note\r\n", { { "preset", "3" }, { "preset_num", "2" } },
            "[Mirvane]\r\n  preset = \"3\"  \r\npreset_num =2\r\n; note\r\n" },
        // A changed value rewrites its line alone, in its own line end.
        { "[Other]\r\n k = 'v' \r\n[Mirvane]\r\npreset = 3\r\n", { { "preset", "-1" }, { "preset_num", "0" } },
            "[Other]\r\n k = 'v' \r\n[Mirvane]\r\npreset=-1\r\npreset_num=0\r\n" },
        // A last line without a line end keeps it missing, or gets one when
        // lines come after it.
        { "[Mirvane]\npreset=3", { { "preset", "3" } }, "[Mirvane]\npreset=3" },
        { "[Mirvane]\npreset=3", { { "preset_num", "1" } }, "[Mirvane]\npreset=3\npreset_num=1\n" },
        // A CRLF file cut after its last CR: the line gets its LF when lines
        // follow, so that they do not run into it.
        { "[Mirvane]\r\npreset=3\r", { { "preset", "3" } }, "[Mirvane]\r\npreset=3\r" },
        { "[Mirvane]\r\npreset=3\r", { { "preset_num", "1" } }, "[Mirvane]\r\npreset=3\r\npreset_num=1\r\n" },
        { "\r\r", { { "preset", "-1" } }, "\r\r\n[Mirvane]\npreset=-1\n" },
        // The mark: the section behind it is found, and the mark is kept.
        { bom + "[Mirvane]\r\npreset=3\r\n", { { "preset", "4" } }, bom + "[Mirvane]\r\npreset=4\r\n" },
        { bom + "[Mirvane]\npreset=3\n", { { "preset", "3" } }, bom + "[Mirvane]\npreset=3\n" },
        // Only the start of the file can hold a mark.
        { "[Mirvane]\n" + bom + "x=1\n", {}, "[Mirvane]\n" + bom + "x=1\n" },
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::Parse(c.before);
        for (const auto& [key, value] : c.sets) doc.Set("Mirvane", key, value);
        EXPECT_EQ(doc.Serialize(), c.after) << c.before;
        // What was set reads back from the saved text.
        const IniDocument reread = IniDocument::Parse(doc.Serialize());
        for (const auto& [key, value] : c.sets) EXPECT_EQ(reread.Get("Mirvane", key), value) << c.before;
    }
    // Behind a mark the section reads as in any other file.
    const IniDocument marked = IniDocument::Parse(bom + "[Mirvane]\r\npreset=7\r\n");
    EXPECT_EQ(marked.Get("Mirvane", "preset"), "7");
    EXPECT_EQ(marked.Keys("Mirvane"), std::vector<std::string> { "preset" });
}

// The line end a document is parsed with is the one of a file that has no
// line end yet (Windows gives new files CRLF); a file with lines keeps its own.
TEST(IniDocument, AFileWithoutALineEndTakesTheOneItWasParsedWith)
{
    const struct {
        const char* before;
        const char* newLineEnd;
        const char* after;
    } cases[] = {
        { "", "\r\n", "[Mirvane]\r\npreset=-1\r\n" },
        { "", "\n", "[Mirvane]\npreset=-1\n" },
        { "[Mirvane]", "\r\n", "[Mirvane]\r\npreset=-1\r\n" },
        { "[Mirvane]\npreset=3\n", "\r\n", "[Mirvane]\npreset=-1\n" },
        { "[Mirvane]\r\npreset=3\r\n", "\n", "[Mirvane]\r\npreset=-1\r\n" },
    };
    for (const auto& c : cases) {
        IniDocument doc = IniDocument::Parse(c.before, c.newLineEnd);
        doc.Set("Mirvane", "preset", "-1");
        EXPECT_EQ(doc.Serialize(), c.after) << c.before;
    }
}

TEST(IniDocument, IsUtf8TellsWellFormedText)
{
    for (const std::string text : { "", "plain",
             "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
             "d\xC5\xBA \xE2\x98\x85",
             "\xF0\x9F\x99\x82" })
        EXPECT_TRUE(IsUtf8(text)) << text;
    for (const std::string text : { "Caf\xE9", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x98" })
        EXPECT_FALSE(IsUtf8(text)) << text;
}

TEST(IniDocument, ValuesWithLineBreaksStayOnOneLine)
{
    IniDocument doc;
    doc.Set("Mirvane", "preset_0", "Two\nlines|0101");
    doc.Set("Mirvane", "preset_1", "Next|0101");
    const IniDocument back = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(back.Get("Mirvane", "preset_0"), "Two lines|0101");
    EXPECT_EQ(back.Get("Mirvane", "preset_1"), "Next|0101");
    EXPECT_EQ(back.Keys("Mirvane").size(), 2u);
}

TEST(IniDocument, TrimsBlanksAndOnePairOfQuotes)
{
    const IniDocument doc = IniDocument::Parse("[Mirvane]\n  preset_0 =  \"Quoted|01\"  \nplain = x=y\n");
    EXPECT_EQ(doc.Get("mirvane", "PRESET_0"), "Quoted|01");
    EXPECT_EQ(doc.Get("Mirvane", "plain"), "x=y");
    EXPECT_FALSE(doc.Get("Mirvane", "missing").has_value());
}

// Lookups go through an index built when the file is parsed and kept as keys
// are added: a key written twice reads (and is changed) at its first line, a
// section that appears twice is one section, names match in any ASCII case,
// and a new key goes after the last key of its section wherever that is.
TEST(IniDocument, TheIndexFollowsDuplicatesSectionsCaseAndEdits)
{
    IniDocument doc = IniDocument::Parse("top=0\n"
                                         "[Mirvane]\n"
                                         "preset=1\n"
                                         "PRESET=2\n"
                                         "; preset=3\n"
                                         "[ Other ]\n"
                                         "preset=4\n"
                                         "[mirvane]\n"
                                         "extra=5\n"
                                         "; end of the second part\n"
                                         "[Last]\n"
                                         "z=1\n");
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } parsed[] = {
        { "Mirvane", "preset", "1" },
        { "MIRVANE", "Preset", "1" },
        { "other", "PRESET", "4" },
        { "mirvane", "extra", "5" },
        { "", "top", "0" },
        { "Mirvane", "top", std::nullopt },
        { "Mirvane", "z", std::nullopt },
        { "Missing", "preset", std::nullopt },
        { "Mirvan", "preset", std::nullopt },
    };
    for (const auto& c : parsed) EXPECT_EQ(doc.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(doc.Keys("MIRVANE"), (std::vector<std::string> { "preset", "PRESET", "extra" }));

    doc.Set("mirvane", "PRESET", "7"); // the first of the two
    doc.Set("MIRVANE", "new", "8"); // after the section's last key, in its second part
    doc.Set("Mirvane", "NEW", "9"); // the key just added, found again
    doc.Set("Other", "o", "x");
    doc.Set("", "top2", "t"); // keys above the first header
    doc.Set("Fresh", "a", "1"); // a section added at the end...
    doc.Set("fresh", "b", "2"); // ...and found by the next key
    doc.Set("Last", "z", "1"); // its own value: the line stays as it was
    const std::string expected = "top=0\n"
                                 "top2=t\n"
                                 "[Mirvane]\n"
                                 "preset=7\n"
                                 "PRESET=2\n"
                                 "; preset=3\n"
                                 "[ Other ]\n"
                                 "preset=4\n"
                                 "o=x\n"
                                 "[mirvane]\n"
                                 "extra=5\n"
                                 "new=9\n"
                                 "; end of the second part\n"
                                 "[Last]\n"
                                 "z=1\n"
                                 "[Fresh]\n"
                                 "a=1\n"
                                 "b=2\n";
    EXPECT_EQ(doc.Serialize(), expected);

    const struct {
        const char* section;
        const char* key;
        const char* value;
    } edited[] = {
        { "MIRVANE", "preset", "7" },
        { "mirvane", "new", "9" },
        { "OTHER", "o", "x" },
        { "", "TOP2", "t" },
        { "FRESH", "A", "1" },
        { "Fresh", "b", "2" },
        { "last", "z", "1" },
    };
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    for (const auto& c : edited) {
        EXPECT_EQ(doc.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
        EXPECT_EQ(reread.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    }

    // A copy keeps its own lines: a change to it reaches neither the original
    // nor a document moved from the original.
    IniDocument copy = doc;
    copy.Set("Mirvane", "preset", "copy");
    copy.Set("Mirvane", "only_in_copy", "c");
    IniDocument moved = std::move(doc);
    moved.Set("Fresh", "c", "3");
    EXPECT_EQ(moved.Get("Mirvane", "preset"), "7");
    EXPECT_FALSE(moved.Get("Mirvane", "only_in_copy").has_value());
    EXPECT_EQ(moved.Serialize(), expected + "c=3\n");
    EXPECT_EQ(copy.Get("Mirvane", "preset"), "copy");
    EXPECT_FALSE(copy.Get("Fresh", "c").has_value());
    copy = moved;
    EXPECT_EQ(copy.Get("Fresh", "c"), "3");
    EXPECT_EQ(copy.Serialize(), moved.Serialize());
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

#ifndef _WIN32
// The POSIX file layer: permissions, atomic rename and the XDG folder.
class IniFileOnDisk : public SettingsFolder { };

TEST_F(IniFileOnDisk, SaveAndLoadRoundTripThroughTheFile)
{
    {
        std::ofstream out(path);
        out << "[Keep]\nme=1\n";
    }
    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset("Disk"));
    store.PresetIndex = 18;
    IniFile file(path);
    SaveSettings(store, file);
    EXPECT_EQ(Contents(), "[Keep]\nme=1\n[Mirvane]\npreset=18\npreset_num=1\npreset_0=" + UserPreset("Disk") + "\n");
    IniFile again(path);
    PresetStore back;
    LoadSettings(back, again);
    EXPECT_EQ(back.PresetList, store.PresetList);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator {}), 1); // no temporary left
}

// A section taken in from an older file: read like the file's own, written
// only together with a save, never by itself.
TEST_F(IniFileOnDisk, AnAdoptedSectionIsReadAndWrittenOnlyWithTheFirstSave)
{
    {
        IniFile file(path);
        file.Adopt("Mirvane", "preset", "18");
        file.Adopt("Mirvane", "preset_num", "1");
        file.Adopt("Mirvane", "preset_0", UserPreset("Old"));
        PresetStore store;
        LoadSettings(store, file);
        EXPECT_EQ(store.Count(), BuiltInPresetCount + 1);
        EXPECT_EQ(store.PresetIndex, 18);
        file.Commit();
        EXPECT_FALSE(fs::exists(path)) << "reading alone wrote the file";
    }
    IniFile file(path);
    file.Adopt("Mirvane", "preset_num", "1");
    file.Adopt("Mirvane", "preset_0", UserPreset("Old"));
    file.WriteInteger("Mirvane", "preset", 18);
    file.Commit();
    EXPECT_EQ(Contents(), "[Mirvane]\npreset_num=1\npreset_0=" + UserPreset("Old") + "\npreset=18\n");
}

TEST_F(IniFileOnDisk, FailedSaveLeavesTheOldFileWhole)
{
    {
        std::ofstream out(path);
        out << "[Mirvane]\npreset=4\n";
    }
    PresetStore store = Loaded("");
    for (int i = 0; i < 50; ++i) store.PresetList.push_back(UserPreset("Big"));
    IniFile file(path);

    // A file-size limit makes the write fail part-way, even for root.
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool raised = false;
    try {
        SaveSettings(store, file);
    } catch (const MvError&) {
        raised = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ(Contents(), "[Mirvane]\npreset=4\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator {}), 1); // no temporary left
}

TEST_F(IniFileOnDisk, UnwritableTargetRaisesTheWriteError)
{
    // A plain file where the folder should be: nothing can be made in it.
    std::ofstream(dir / "folder") << "in the way";
    const fs::path inside = dir / "folder" / "control.ini";
    PresetStore store = Loaded("");
    IniFile file(inside);
    EXPECT_FALSE(file.ReadProblem()) << "a file that is not there is no read problem";
    EXPECT_EQ(SaveRefusal(store, file), "Unable to write to control.ini");
    EXPECT_TRUE(fs::is_regular_file(dir / "folder"));
}

// A control.ini that exists but cannot be read holds presets the program
// cannot see: it reads as empty, says why, and no save replaces it.
TEST_F(IniFileOnDisk, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const std::string kept = "[Mirvane]\npreset=18\npreset_num=1\npreset_0=" + UserPreset("Mine") + "\n[Other]\nx=1\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        size_t maxBytes;
        const char* why;
    };
    const Case cases[] = {
        { "mode 000",
            [&] {
                std::ofstream(path) << kept;
                fs::permissions(path, fs::perms::none);
            },
            kMaxSettingsFileBytes, "it cannot be read" },
        { "a folder", [&] { fs::create_directories(path / "inside"); }, kMaxSettingsFileBytes, "it is not a plain file" },
        { "a link to a device", [&] { fs::create_symlink("/dev/zero", path); }, kMaxSettingsFileBytes, "it is not a plain file" },
        { "too large", [&] { std::ofstream(path) << kept; }, 16, "it is larger than 16 bytes" },
    };
    for (const Case& c : cases) {
        fs::remove_all(path);
        c.make();
        const auto before = fs::symlink_status(path).type();
        std::optional<IniFile> file;
        {
            test::AsOrdinaryUser user;
            file.emplace(path, FileAccess::AsBefore, c.maxBytes);
        }
        PresetStore store;
        LoadSettings(store, *file);
        EXPECT_EQ(store.Count(), BuiltInPresetCount) << c.what;
        ASSERT_TRUE(file->ReadProblem()) << c.what;
        EXPECT_NE(file->ReadProblem()->find("control.ini exists, but " + std::string(c.why)), std::string::npos)
            << *file->ReadProblem();

        store.PresetList.push_back(UserPreset("New"));
        EXPECT_EQ(SaveRefusal(store, *file), *file->ReadProblem()) << c.what;
        EXPECT_EQ(fs::symlink_status(path).type(), before) << c.what;
        if (before == fs::file_type::regular) {
            fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
            EXPECT_EQ(Contents(), kept) << c.what;
        }
    }
}

// Opening a FIFO for reading waits for a writer: the saver would hang at
// start holding the single-saver lock. It is refused at once instead.
TEST_F(IniFileOnDisk, AFifoIsRefusedWithoutWaitingForAWriter)
{
    std::optional<std::string> problem;
    EXPECT_TRUE(test::FinishesWithoutAWriter(path, [&] { problem = IniFile(path).ReadProblem(); }));
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("it is not a plain file"), std::string::npos) << *problem;
    EXPECT_TRUE(fs::is_fifo(path));
}

// Dotfiles kept in a repository are links into it: a save replaces the
// file at the end of the links, and the links stay links.
TEST_F(IniFileOnDisk, ASaveThroughLinksReplacesTheirTarget)
{
    fs::create_directories(dir / "repo" / "deep");
    fs::create_directories(dir / "config");
    const fs::path target = dir / "repo" / "deep" / "control.ini";
    std::ofstream(target) << "[Keep]\nme=1\n";
    fs::create_symlink("../repo/middle.ini", dir / "config" / "control.ini"); // relative, and a chain
    fs::create_symlink(target, dir / "repo" / "middle.ini");
    fs::create_symlink(dir / "repo" / "deep" / "new.ini", dir / "config" / "dangling.ini");

    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset("Linked"));
    for (const fs::path& link : { dir / "config" / "control.ini", dir / "config" / "dangling.ini" }) {
        IniFile file(link);
        SaveSettings(store, file);
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        PresetStore back;
        IniFile again(link);
        LoadSettings(back, again);
        EXPECT_EQ(back.PresetList, store.PresetList) << link;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "repo" / "middle.ini"));
    std::ifstream in(target);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[Keep]");
    EXPECT_TRUE(fs::is_regular_file(dir / "repo" / "deep" / "new.ini"));
    for (const fs::path& folder : { dir / "config", dir / "repo", dir / "repo" / "deep" })
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".ini."), std::string::npos) << entry.path();
}

TEST_F(IniFileOnDisk, AReadOnlyFileIsRefusedLikeAnUnwritableFolder)
{
    std::ofstream(path) << "[Mirvane]\npreset=4\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perm_options::replace);
    PresetStore store = Loaded("");
    IniFile file(path);
    EXPECT_EQ(SaveRefusal(store, file), "Unable to write to control.ini") << "a read-only file";
    EXPECT_EQ(Contents(), "[Mirvane]\npreset=4\n");
}

// A save killed between making its temporary file and renaming it leaves
// the temporary file behind; the next save removes it, but never the one of
// a save still under way (it holds a lock on it), nor other files.
TEST_F(IniFileOnDisk, TheNextSaveRemovesTemporaryFilesOfKilledSaves)
{
    for (const char* name : { "control.ini.Ab3xYz", "control.ini.q1W2e3", "control.ini.Busy01", "control.ini.bak",
             "control.ini.toolong7", "other.ini.Ab3xYz" })
        std::ofstream(dir / name) << "[Mirvane]\npreset=1\n";
    const int busy = ::open((dir / "control.ini.Busy01").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    PresetStore store = Loaded("");
    IniFile file(path);
    SaveSettings(store, file);
    ::close(busy);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
        (std::vector<std::string> {
            "control.ini", "control.ini.Busy01", "control.ini.bak", "control.ini.toolong7", "other.ini.Ab3xYz" }));
}

// Sets an environment variable for one test and puts back what it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(IniFileOnDisk, SettingsFolderFollowsXdgConfigHome)
{
    const char* const homeBefore = std::getenv("HOME");
    const std::string home = homeBefore ? homeBefore : "";
    {
        ScopedVariable config("XDG_CONFIG_HOME", dir.c_str());
        ScopedVariable someone("HOME", "/home/someone");
        EXPECT_EQ(DefaultSettingsDirectory(), dir / "mirvane");
        ScopedVariable relative("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(DefaultSettingsDirectory(), fs::path("/home/someone/.config/mirvane"));
        // Without either, the home the password database gives, never the
        // working folder.
        ScopedVariable noHome("HOME", nullptr);
        ScopedVariable noConfig("XDG_CONFIG_HOME", nullptr);
        const passwd* user = ::getpwuid(::getuid());
        ASSERT_TRUE(user && user->pw_dir && *user->pw_dir == '/');
        EXPECT_EQ(DefaultSettingsDirectory(), fs::path(user->pw_dir) / ".config" / "mirvane");
        EXPECT_EQ(SettingsFilePath("password"), fs::path(user->pw_dir) / ".config" / "mirvane" / "password");
    }
    // The tests after this one see the environment they started with.
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), home);

    struct Case {
        const char* config;
        const char* home;
        const char* database;
        const char* folder;
    };
    const Case cases[] = {
        { "/xdg", "/home/a", "/home/b", "/xdg/mirvane" },
        { nullptr, "/home/a", "/home/b", "/home/a/.config/mirvane" },
        { "", "", "/home/b", "/home/b/.config/mirvane" },
        { "xdg", "home", "/home/b", "/home/b/.config/mirvane" }, // relative ones would be the working folder
        { nullptr, nullptr, nullptr, "" },
        { nullptr, nullptr, "", "" },
        { nullptr, "", "relative", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsDirectoryFrom(c.config, c.home, c.database), fs::path(c.folder))
            << (c.config ? c.config : "null") << " " << (c.home ? c.home : "null") << " " << (c.database ? c.database : "null");
}

// With no home at all there is nowhere to keep the settings: nothing is
// read from or written to the working folder, and a save says why.
TEST_F(IniFileOnDisk, NoFolderForTheSettingsRefusesEverySave)
{
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    std::ofstream("control.ini") << "[Mirvane]\npreset_num=1\npreset_0=" << UserPreset("Planted") << "\n";
    IniFile file { fs::path() };
    PresetStore store;
    LoadSettings(store, file);
    EXPECT_EQ(store.Count(), BuiltInPresetCount);
    EXPECT_EQ(file.ReadProblem(), std::optional<std::string>(kNoSettingsFolderMessage));
    store.PresetIndex = 3;
    EXPECT_THROW(SaveSettings(store, file), MvError);
    fs::current_path(before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator {}), 1);
}
#else
// The Windows file layer, against the real system calls under Wine.
class IniFileOnWindowsDisk : public SettingsFolder { };

// A file another program holds open without sharing it cannot be read: it
// is left as it is, and a save says why instead of replacing it.
TEST_F(IniFileOnWindowsDisk, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const std::string kept = "[Mirvane]\r\npreset=18\r\npreset_num=1\r\npreset_0=" + UserPreset("Mine") + "\r\n";
    Write(kept);
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    IniFile file(path);
    CloseHandle(held);
    PresetStore store;
    LoadSettings(store, file);
    EXPECT_EQ(store.Count(), BuiltInPresetCount);
    ASSERT_TRUE(file.ReadProblem());
    EXPECT_NE(file.ReadProblem()->find("control.ini exists, but it cannot be read"), std::string::npos) << *file.ReadProblem();
    EXPECT_THROW(SaveSettings(store, file), MvError);
    EXPECT_EQ(Contents(), kept);

    fs::remove(path);
    fs::create_directories(path); // a folder in its place
    IniFile folder(path);
    ASSERT_TRUE(folder.ReadProblem());
    EXPECT_NE(folder.ReadProblem()->find("it is not a plain file"), std::string::npos) << *folder.ReadProblem();
    fs::remove(path);
}

TEST_F(IniFileOnWindowsDisk, AReadOnlyFileIsRefusedAndALeftoverTemporaryIsRemoved)
{
    Write("[Mirvane]\r\npreset=4\r\n");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    PresetStore store = Loaded("");
    {
        IniFile file(path);
        EXPECT_EQ(SaveRefusal(store, file), "Unable to write to control.ini") << "a read-only file";
    }
    EXPECT_EQ(Contents(), "[Mirvane]\r\npreset=4\r\n");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));

    // What a save killed before its move leaves.
    std::ofstream(dir / "control.ini.tmp", std::ios::binary) << "[Mirvane]\r\npreset=9\r\n";
    store.PresetIndex = 2;
    IniFile file(path);
    SaveSettings(store, file);
    EXPECT_EQ(Contents(), "[Mirvane]\r\npreset=2\r\npreset_num=0\r\n");
    EXPECT_FALSE(fs::exists(dir / "control.ini.tmp"));
}

// Notepad before Windows 10 1809 shows a file of bare LFs as one line: a
// file the program makes has CRLF ends, one the user has keeps its own.
TEST_F(IniFileOnWindowsDisk, ANewFileHasWindowsLineEndsAnOldOneKeepsItsOwn)
{
    PresetStore store = Loaded("");
    store.PresetIndex = 3;
    {
        IniFile file(path);
        SaveSettings(store, file);
    }
    EXPECT_EQ(Contents(), "[Mirvane]\r\npreset=3\r\npreset_num=0\r\n");
    Write("[Keep]\nme=1\n");
    {
        IniFile file(path);
        SaveSettings(store, file);
    }
    EXPECT_EQ(Contents(), "[Keep]\nme=1\n[Mirvane]\npreset=3\npreset_num=0\n");
}

// Files are UTF-8 on every system, so they travel; one an older version
// wrote in the system's ANSI code page is read as that code page.
TEST_F(IniFileOnWindowsDisk, NamesAreUtf8AndOlderAnsiFilesAreConverted)
{
    const std::string name = "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
                             "d\xC5\xBA \xE2\x98\x85"; // "Café Łódź ★"
    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset(name));
    {
        IniFile file(path);
        SaveSettings(store, file);
    }
    EXPECT_NE(Contents().find("preset_0=" + name + "|"), std::string::npos);
    PresetStore back;
    IniFile again(path);
    LoadSettings(back, again);
    EXPECT_EQ(back.PresetList, store.PresetList);

    DWORD codePage = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&codePage),
        sizeof codePage / sizeof(WCHAR));
    Write("[Mirvane]\r\npreset_num=1\r\npreset_0=" + UserPreset("Caf\xE9"));
    PresetStore older;
    IniFile ansi(path);
    LoadSettings(older, ansi);
    ASSERT_EQ(older.Count(), BuiltInPresetCount + 1);
    EXPECT_TRUE(IsUtf8(older.PresetList.back()));
    if (codePage == 1252) {
        EXPECT_EQ(PresetNameOf(older.PresetList.back()), "Caf\xC3\xA9");
    }
}
#endif

} // namespace
} // namespace mv
