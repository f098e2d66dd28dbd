// The settings file on a POSIX disk: permissions, atomic replacement,
// hostile files and the XDG folder.
#include "platform/posix/settings_directory.h"
#include "tests/core/settings_test_support.h"
#include "tests/hostile_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mv {
namespace {

using namespace test;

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

} // namespace
} // namespace mv
