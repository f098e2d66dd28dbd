// The password file on Linux: only a salted hash, readable by the user alone,
// and a setting that reads as off whenever it cannot be trusted.
#include "common/mv_error.h"
#include "platform/posix/password_file.h"
#include "tests/hostile_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace mv::posix {
namespace {

class PasswordFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path()
            / ("mv-password-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        path = folder / "sub" / "password";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Contents() const
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const std::string& text) const
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    mode_t Mode() const
    {
        struct stat info { };
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    std::filesystem::path folder;
    std::filesystem::path path;
};

TEST_F(PasswordFileTest, MissingFileMeansNoPassword)
{
    PasswordFile file(path);
    EXPECT_FALSE(file.IsOn());
    EXPECT_FALSE(file.HasPassword());
    EXPECT_FALSE(file.Matches(""));
}

TEST_F(PasswordFileTest, StoresOnlyASaltedHashForTheUserAlone)
{
    PasswordFile file(path);
    file.Store("correct horse");
    EXPECT_TRUE(file.IsOn());
    EXPECT_TRUE(file.Matches("correct horse"));
    EXPECT_FALSE(file.Matches("correct hors"));
    EXPECT_FALSE(file.Matches(""));
    const std::string first = Contents();
    EXPECT_EQ(first.find("correct"), std::string::npos);
    EXPECT_NE(first.find("Hash=$y$"), std::string::npos);
    EXPECT_EQ(Mode(), 0600u);

    file.Store("correct horse"); // the same password gets a new salt
    EXPECT_NE(Contents(), first);
    EXPECT_TRUE(file.Matches("correct horse"));
}

TEST_F(PasswordFileTest, AnOpenOldFileBecomesPrivate)
{
    Write("[Other]\nkeep=me\n");
    ::chmod(path.c_str(), 0644);
    PasswordFile(path).Store("pw");
    EXPECT_EQ(Mode(), 0600u);
    EXPECT_NE(Contents().find("keep=me"), std::string::npos);
}

TEST_F(PasswordFileTest, RemoveSwitchesItOff)
{
    PasswordFile file(path);
    file.Store("pw");
    file.Remove();
    EXPECT_FALSE(file.IsOn());
    EXPECT_FALSE(file.HasPassword());
    EXPECT_FALSE(file.Matches("pw"));
}

TEST_F(PasswordFileTest, UntrustworthyContentsReadAsOff)
{
    const char* cases[] = {
        "",
        "[Password]\nScreenSaveUsePassword=1\n", // no hash
        "[Password]\nScreenSaveUsePassword=1\nHash=plain text\n", // not a hash
        "[Password]\nScreenSaveUsePassword=yes\nHash=$y$j9T$abc$def\n",
        "[Password]\nScreenSaveUsePassword=0\nHash=$y$j9T$abc$def\n",
        "\x01\x02garbage",
    };
    for (const char* text : cases) {
        Write(text);
        EXPECT_FALSE(PasswordFile(path).IsOn()) << text;
    }
}

// A hash that begins with '$' but that the hash library cannot check a
// password against would show the prompt and never accept the right password:
// such a file counts as damaged, so the password is off, as with no file.
TEST_F(PasswordFileTest, ADamagedHashReadsAsOffNotAsALockNobodyCanOpen)
{
    PasswordFile maker(path);
    maker.Store("right one");
    const std::string text = Contents();
    const size_t at = text.find("Hash=") + 5;
    const std::string good = text.substr(at, text.find('\n', at) - at);
    ASSERT_TRUE(PasswordFile(path).IsOn());
    ASSERT_TRUE(PasswordFile(path).Matches("right one"));

    const std::string damaged[] = {
        "$y$j9T$abc$def", // the right method, a hash far too short
        good.substr(0, good.size() - 1), // one character lost at the end
        good.substr(0, good.size() - 1) + "!", // a character outside the alphabet
        good.substr(0, good.rfind('$')), // only the setting
        "$y$", // only the method
        "$zz$abcdefgh$" + good.substr(good.rfind('$') + 1), // a method the library does not know
        "$6$abc$def", // another method, hash too short
    };
    for (const std::string& hash : damaged) {
        Write("[Password]\nScreenSaveUsePassword=1\nHash=" + hash + "\n");
        PasswordFile file(path);
        EXPECT_FALSE(file.IsOn()) << hash;
        EXPECT_FALSE(file.HasPassword()) << hash;
        EXPECT_FALSE(file.Matches("right one")) << hash;
    }
    Write("[Password]\nScreenSaveUsePassword=1\nHash=" + good + "\n");
    EXPECT_TRUE(PasswordFile(path).IsOn());
    EXPECT_TRUE(PasswordFile(path).Matches("right one"));
}

TEST_F(PasswordFileTest, AFileThatCannotBeWrittenRaisesTheWriteError)
{
    // The folder's place is taken by a plain file: nothing can be made in it.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "sub") << "in the way";
    EXPECT_THROW(PasswordFile(path).Store("pw"), MvError);
    EXPECT_FALSE(PasswordFile(path).IsOn());
}

// A password file that is no plain file, or far larger than one: the saver
// neither blocks on it nor reads it without end, the password counts as off,
// and a new password is refused rather than written over it.
TEST_F(PasswordFileTest, OnlyASmallPlainFileIsRead)
{
    std::filesystem::create_directories(path.parent_path());
    const auto readsAsOffAndIsKept = [&](const char* what) {
        PasswordFile file(path);
        EXPECT_FALSE(file.IsOn()) << what;
        EXPECT_FALSE(file.HasPassword()) << what;
        EXPECT_THROW(file.Store("pw"), MvError) << what;
    };

    EXPECT_TRUE(test::FinishesWithoutAWriter(path, [&] { PasswordFile(path).IsOn(); }));
    readsAsOffAndIsKept("a FIFO");
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    std::filesystem::remove(path);

    std::filesystem::create_symlink("/dev/zero", path);
    readsAsOffAndIsKept("a link to /dev/zero");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    std::filesystem::remove(path);

    // A real hash behind a megabyte of blank lines.
    const std::string large = std::string(1 << 20, '\n') + "[Password]\nScreenSaveUsePassword=1\nHash=$y$j9T$abc$def\n";
    Write(large);
    readsAsOffAndIsKept("a file of a megabyte");
    EXPECT_EQ(Contents(), large);
}

} // namespace
} // namespace mv::posix
