// The configuration window's lock file on a real file system: taken only as
// the user's own plain file, found held by a second start, and refused
// (without a wait, and without touching what is there) when it is anything
// else.
#include "platform/posix/lock_file.h"
#include "tests/hostile_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace mv::posix {
namespace {

using Claim = ConfigurationClaimServices::Claim;

class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path()
            / ("mv-lock-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        path = folder / "mirvane" / kConfigurationLockName;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::string Contents(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    std::filesystem::path path;
};

TEST_F(LockFileTest, TheFirstTakesItAndNamesItselfTheSecondFindsItHeld)
{
    PosixLockFile first(path), second(path);
    ASSERT_EQ(ClaimLockFile(first).Outcome, Claim::Taken) << "the settings folder is made when missing";
    EXPECT_EQ(LockHolder(path), ::getpid());
    struct stat info { };
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // flock() locks belong to the open file, so a second open in this process
    // meets the first as another process would.
    EXPECT_EQ(ClaimLockFile(second).Outcome, Claim::HeldElsewhere);
    EXPECT_EQ(ClaimLockFile(second).Outcome, Claim::HeldElsewhere);
    first.CloseLockFile();
    EXPECT_EQ(ClaimLockFile(second).Outcome, Claim::Taken) << "a holder that ended leaves no claim behind";
}

// Whatever stands in the lock file's place is refused with the reason and
// left as it is; a FIFO nobody writes to costs no wait.
TEST_F(LockFileTest, WhatIsNoPlainFileOfTheUsersIsRefusedAndLeftAlone)
{
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path target = folder / "elsewhere";
    std::ofstream(target) << "kept\n";

    std::filesystem::create_directory(path);
    PosixLockFile onFolder(path);
    LockFileClaim claim = ClaimLockFile(onFolder);
    EXPECT_EQ(claim.Outcome, Claim::Unavailable);
    EXPECT_NE(claim.Problem.find("it is a folder"), std::string::npos) << claim.Problem;
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove(path);

    std::filesystem::create_symlink(target, path);
    PosixLockFile onLink(path);
    claim = ClaimLockFile(onLink);
    EXPECT_EQ(claim.Outcome, Claim::Unavailable);
    EXPECT_NE(claim.Problem.find("it is a symbolic link"), std::string::npos) << claim.Problem;
    EXPECT_EQ(Contents(target), "kept\n") << "the link was followed";
    EXPECT_EQ(LockHolder(path), 0) << "the holder was read through a link";
    std::filesystem::remove(path);

    PosixLockFile onPipe(path);
    EXPECT_TRUE(test::FinishesWithoutAWriter(path, [&] { claim = ClaimLockFile(onPipe); })) << "the FIFO held it up";
    EXPECT_EQ(claim.Outcome, Claim::Unavailable);
    EXPECT_NE(claim.Problem.find("it is a pipe"), std::string::npos) << claim.Problem;
    EXPECT_TRUE(test::FinishesWithoutAWriter(folder / "pipe2", [&] { EXPECT_EQ(LockHolder(folder / "pipe2"), 0); }));
}

// As "sudo -E mirvane" leaves it: root's file of mode 0600 in the user's
// settings folder. The user cannot open it; root could, but must not make
// the user's settings its own through it either.
TEST_F(LockFileTest, AnotherUsersFileIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own a file as another user";
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms(0755));
    std::ofstream(path) << "1\n";
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    {
        test::AsOrdinaryUser user;
        PosixLockFile rootsFile(path);
        const LockFileClaim claim = ClaimLockFile(rootsFile);
        EXPECT_EQ(claim.Outcome, Claim::Unavailable);
        EXPECT_NE(claim.Problem.find("it belongs to another user"), std::string::npos) << claim.Problem;
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    PosixLockFile usersFile(path);
    const LockFileClaim claim = ClaimLockFile(usersFile);
    EXPECT_EQ(claim.Outcome, Claim::Unavailable);
    EXPECT_NE(claim.Problem.find("it belongs to another user"), std::string::npos) << claim.Problem;
    EXPECT_EQ(Contents(path), "1\n");
}

} // namespace
} // namespace mv::posix
