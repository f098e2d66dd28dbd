// The preset list and the settings file: LoadSettings, SaveSettings,
// SelectPreset, the text file's format and its atomic replacement.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#ifndef _WIN32
#include "platform/posix/settings_directory.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace mv {
namespace {

namespace fs = std::filesystem;

// A settings file held in memory that counts reads and can fail at a key.
class MemoryProfile : public MemoryProfileFile {
public:
    explicit MemoryProfile(std::string text = "") : MemoryProfileFile(text) {}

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

std::string UserPreset(const std::string& name) { return name + std::string(BuiltInPresets[5]).substr(9); }

PresetStore Loaded(const std::string& text)
{
    MemoryProfile file(text);
    PresetStore store;
    LoadSettings(store, file);
    return store;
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
    struct Case { std::string text; std::vector<std::string> users; int32_t index; };
    const Case cases[] = {
        {"[Mirvane]\npreset=3\npreset_num=3\npreset_0=" + a + "\npreset_2=" + c3 + "\n", {a, c3}, 3},
        {"[Mirvane]\npreset_num=2\npreset_0=" + a + "\npreset_1=" + b + "\npreset_2=" + c3 + "\n", {a, b}, -1},
        {"[Mirvane]\npreset_num=0\npreset_0=" + a + "\n", {}, -1},
        {"[Mirvane]\npreset_num=-4\npreset_0=" + a + "\n", {}, -1},
        {"[Mirvane]\npreset=x\npreset_num=two\npreset_0=" + a + "\n", {}, -1},
        {"[Mirvane]\npreset_num=3\npreset_0=" + a + "\npreset_1=\npreset_2=" + c3 + "\n", {a, c3}, -1},
        {"[mirvane]\nPRESET= 7\nPreset_Num=$2\nPRESET_1=" + b + "\npreset_0=" + a + "\n", {a, b}, 7},
        {"[Mirvane]\npreset=0x13\npreset_num=2\npreset_00=" + a + "\npreset_+1=" + b + "\n", {}, 19},
        {"[Other]\npreset=4\npreset_num=1\npreset_0=" + a + "\n[Mirvane]\npreset=5\n", {}, 5},
    };
    for (const Case& c : cases) {
        const PresetStore store = Loaded(c.text);
        const std::vector<std::string> users(store.PresetList.begin() + 18, store.PresetList.end());
        EXPECT_EQ(users, c.users) << c.text;
        EXPECT_EQ(store.PresetIndex, c.index) << c.text;
    }
}

TEST(LoadSettings, HugeCountReadsOnlyExistingKeys)
{
    MemoryProfile file("[Mirvane]\npreset_num=2000000000\npreset_1=" + UserPreset("One") + "\npreset_7=" + UserPreset("Seven") + "\n");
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

TEST(LoadSettings, LongValuesAreCutTo1023Characters)
{
    const std::string longText = UserPreset(std::string(2000, 'n'));
    const PresetStore store = Loaded("[Mirvane]\npreset_num=1\npreset_0=" + longText + "\n");
    ASSERT_EQ(store.Count(), 19);
    EXPECT_EQ(store.PresetList[18], longText.substr(0, 1023));
}

TEST(SaveSettings, WritesChoiceCountAndUsersInOrderAndLoadsBack)
{
    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset("Mine"));
    store.PresetList.push_back(UserPreset("9 lives"));
    store.PresetIndex = 19;
    MemoryProfile file;
    SaveSettings(store, file);
    EXPECT_EQ(file.written, (std::vector<std::string> {"preset", "preset_num", "preset_0", "preset_1"}));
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
    for (const char* name : {"A", "B", "C", "D", "E"}) store.PresetList.push_back(UserPreset(name));
    SaveSettings(store, file);
    store.PresetList.erase(store.PresetList.begin() + 19);   // B
    store.PresetList.erase(store.PresetList.begin() + 20);   // D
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
    try {
        SaveSettings(store, file);
        FAIL() << "no error";
    } catch (const MvError& error) {
        EXPECT_STREQ(error.what(), "Unable to write to control.ini");
    }
    EXPECT_EQ(store.PresetList, before.PresetList);
    EXPECT_EQ(file.written, (std::vector<std::string> {"preset", "preset_num"}));
}

TEST(SelectPreset, DecodesTheStoredChoice)
{
    PresetStore store = Loaded("");
    store.PresetIndex = 7;
    SceneSettings s;
    Random rng(1);
    SelectPreset(store, s, rng);
    EXPECT_EQ(s.PresetName, "Lava");
    EXPECT_EQ(store.PresetIndex, 7);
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

TEST(SelectPreset, StaleIndexAndTextWithoutBarStillGiveAScene)
{
    Random rng(5);
    for (int32_t stale : {18, 500, -2, INT32_MIN}) {
        PresetStore store = Loaded("");
        store.PresetIndex = stale;
        SceneSettings s;
        SelectPreset(store, s, rng);
        EXPECT_GE(store.PresetIndex, 0) << stale;
        EXPECT_LT(store.PresetIndex, 18) << stale;
        EXPECT_EQ(s.PresetName, PresetNameOf(store.PresetList[store.PresetIndex]));
    }
    PresetStore store = Loaded("[Mirvane]\npreset=18\npreset_num=1\npreset_0=no bar here\n");
    SceneSettings s;
    SelectPreset(store, s, rng);
    EXPECT_EQ(store.PresetIndex, 18);
    EXPECT_EQ(s.PresetName, "Cow");
    EXPECT_EQ(s.ImageSize, 200);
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
    EXPECT_EQ(doc.Serialize(), "; a comment\n[Other]\nkey=1\n\n[Mirvane]\npreset=-1\npreset_num=0\n[Last]\nx=y\n[New]\na=b\n");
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

#ifndef _WIN32
// The POSIX file layer: permissions, atomic rename and the XDG folder.
class IniFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("mirvane-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "control.ini";
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        fs::remove_all(dir);
    }
    std::string Contents() const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path dir, path;
};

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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator {}), 1);   // no temporary left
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator {}), 1);   // no temporary left
}

TEST_F(IniFileOnDisk, UnwritableTargetRaisesTheWriteError)
{
    fs::create_directories(path);   // a folder where the file should be
    PresetStore store = Loaded("");
    IniFile file(path);
    try {
        SaveSettings(store, file);
        FAIL() << "no error";
    } catch (const MvError& error) {
        EXPECT_STREQ(error.what(), "Unable to write to control.ini");
    }
    EXPECT_TRUE(fs::is_directory(path));
}

// Sets an environment variable for one test and puts back what it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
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
        ScopedVariable noHome("HOME", nullptr);
        EXPECT_EQ(DefaultSettingsDirectory(), fs::path());
    }
    // The tests after this one see the environment they started with.
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), home);
}
#endif

} // namespace
} // namespace mv
