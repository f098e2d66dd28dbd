// The preset list in the settings file: LoadSettings, SaveSettings and
// SelectPreset.
#include "tests/core/settings_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace mv {
namespace {

using namespace test;

// An empty file is no error: the built-ins stay in table order, and -1 is the index that makes
// SelectPreset draw at random.
TEST(LoadSettings, NoFileGivesTheBuiltInsAndRandom)
{
    const PresetStore store = Loaded("");
    EXPECT_EQ(store.Count(), 18);
    EXPECT_EQ(store.PresetIndex, -1);
    EXPECT_EQ(store.StoredUserPresetCount, 0);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(store.PresetList[i], BuiltInPresets[i]);
}

// preset_num bounds the key numbers, not how many presets are found: with a count of 3 and only
// preset_0 and preset_2 present, both are taken and close up to entries 18 and 19. An empty value
// is skipped like a missing key, and entries follow the key number, not the order of lines.
TEST(LoadSettings, ReadsOnlyTheCountedKeysThatExist)
{
    const std::string a = UserPreset("A"), b = UserPreset("B"), c3 = UserPreset("C");
    const std::string longText = UserPreset(std::string(2000, 'n'));
    // A character across the 1023rd byte: "\xC3\xA9" is e acute, the next a
    // four-byte one.
    const std::string acuteAcross = std::string(1022, 'n') + "\xC3\xA9" + UserPreset("");
    // The four bytes of this character are the 1022nd to the 1025th. A cut at 1023 bytes would
    // keep two of them, so the whole character is dropped and 1021 bytes remain.
    const std::string fourAcross = std::string(1021, 'n') + "\xF0\x9F\x90\x84" + UserPreset("");
    struct Case {
        std::string text;
        std::vector<std::string> users;
        // The index as stored, even when it names no entry: preset=0x13 is kept as 19 although
        // that case loads no user preset. Text that is no integer gives -1.
        int32_t index;
    };
    // Numbers may also be hexadecimal, with $ or 0x, so $2 counts two presets. Key names are
    // compared as text apart from their case: preset_00 and preset_+1 are not taken for preset_0
    // and preset_1.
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

// The loader has to go by the keys the section holds: counting up to two billion would break the
// limit on reads. The count is still kept as written, while keys 1 and 7 become entries 18 and 19.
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

// Loading replaces the list instead of adding to it, so the second call into the same store gives
// 18 + 1 entries again.
TEST(LoadSettings, RepeatedLoadsDoNotDuplicate)
{
    MemoryProfile file("[Mirvane]\npreset_num=1\npreset_0=" + UserPreset("A") + "\n");
    PresetStore store;
    LoadSettings(store, file);
    LoadSettings(store, file);
    EXPECT_EQ(store.Count(), 19);
}

// The built-ins are not written, so key numbers lag list indexes by 18: entry 18 goes to preset_0
// and entry 19 to preset_1, while the choice is stored as the list index 19.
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
    // Removing B moved the later entries down by one, so D, first at 21, is now at 20.
    store.PresetList.erase(store.PresetList.begin() + 20); // D
    SaveSettings(store, file);
    // The second save writes A, C and E as preset_0 to preset_2 and leaves preset_4 from the first
    // one. Only the lower count keeps the old E there from being loaded a second time.
    EXPECT_EQ(file.Document().Get("Mirvane", "preset_num"), "3");
    EXPECT_TRUE(file.Document().Get("Mirvane", "preset_4").has_value());
    PresetStore back;
    LoadSettings(back, file);
    ASSERT_EQ(back.Count(), 21);
    EXPECT_EQ(PresetNameOf(back.PresetList[19]), "C");
    EXPECT_EQ(PresetNameOf(back.PresetList[20]), "E");
}

// With 1030 user presets the keys run to preset_1029, but a load goes by the count and stops after
// preset_1023, so the last six do not come back.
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
    // The choice and the count go out before the first preset, so both are already recorded when
    // the write of preset_0 fails.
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
        // SelectPreset stores the entry it drew in PresetIndex. Without this reset the next round
        // would find a valid choice and decode the same entry again.
        store.PresetIndex = -1;
        SceneSettings s;
        SelectPreset(store, s, rng);
        ASSERT_GE(store.PresetIndex, 0);
        ASSERT_LT(store.PresetIndex, 20);
        EXPECT_EQ(s.PresetName, PresetNameOf(store.PresetList[store.PresetIndex]));
        ++counts[store.PresetIndex];
    }
    // 20000 draws over 20 entries give 1000 each on average, with a standard deviation of about
    // 31, so 150 leaves almost five deviations of room.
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
    // Index 18 is one past the end when only the built-ins are loaded, but valid in the last case,
    // where one user preset follows them. There the index stays 18 while the scene is Cow, with
    // its tile of 200.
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
        // A failed EXPECT does not end the test, so an index out of range must be kept from the
        // list here.
        if (store.PresetIndex < 0 || store.PresetIndex >= store.Count()) continue;
        EXPECT_EQ(s.PresetName, c.name ? c.name : PresetNameOf(store.PresetList[store.PresetIndex])) << what;
        if (c.tile) {
            EXPECT_EQ(s.ImageSize, c.tile) << what;
        }
    }
}

// The x in the style's place is no integer. SelectPreset lets the error through and leaves the
// choice at 18 instead of falling back to another entry.
TEST(SelectPreset, ConversionErrorsReachTheCaller)
{
    PresetStore store = Loaded("[Mirvane]\npreset=18\npreset_num=1\npreset_0=Bad|xx\n");
    SceneSettings s;
    Random rng(1);
    EXPECT_THROW(SelectPreset(store, s, rng), MvError);
    EXPECT_EQ(store.PresetIndex, 18);
}

} // namespace
} // namespace mv
