// Where the configuration window's link leads: the build's public page, or
// the gallery installed with the program as a file:// address.
#include "presets/web_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mv {
namespace {

namespace fs = std::filesystem;

TEST(WebPage, APublicAddressComesFirstThenTheInstalledPage)
{
    EXPECT_EQ(WebPageToOpen("https://mirvane.org/", "file:///usr/share/mirvane/web/index.html"), "https://mirvane.org/");
    EXPECT_EQ(WebPageToOpen("", "file:///usr/share/mirvane/web/index.html"), "file:///usr/share/mirvane/web/index.html");
    EXPECT_EQ(WebPageToOpen("", ""), "");
}

TEST(WebPage, FileAddressesOfWindowsAndPosixPaths)
{
    // Backslashes become slashes, and a drive letter gets a slash in front. "C:web" names a drive
    // but is relative to that drive's current folder, so it counts as not absolute.
    const struct {
        const char* path;
        const char* address;
    } cases[] = {
        { "/usr/share/mirvane/web/index.html", "file:///usr/share/mirvane/web/index.html" },
        { "C:\\Program Files\\Mirvane\\web\\index.html", "file:///C:/Program%20Files/Mirvane/web/index.html" },
        { "d:/Apps/Mirvane/web/index.html", "file:///d:/Apps/Mirvane/web/index.html" },
        // Characters a browser would read otherwise, and UTF-8 byte by byte.
        { "/home/a#b/50%?/x&y=z.html", "file:///home/a%23b/50%25%3F/x%26y%3Dz.html" },
        { "C:\\Programme\\Caf\xC3\xA9\\index.html", "file:///C:/Programme/Caf%C3%A9/index.html" },
        // Not absolute: no address.
        { "web/index.html", "" },
        { "C:web\\index.html", "" },
        { "", "" },
    };
    for (const auto& c : cases) EXPECT_EQ(FileAddress(c.path), c.address) << c.path;
}

TEST(WebPage, TheInstalledPageIsFoundOnlyWhereItIs)
{
    // The blank in the folder's name makes the search prove that it escapes the path it finds.
    const fs::path root
        = fs::temp_directory_path() / ("mirvane web " + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A page left by a run that broke off would spoil the "no page yet" check.
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "mirvane" / "web");
    EXPECT_EQ(InstalledPageIn(root / "bin", kInstalledPageFromProgramFolder), "") << "no page yet";
    // The temporary stream closes at the end of this statement, so the page is complete before the
    // search.
    std::ofstream(root / "share" / "mirvane" / "web" / "index.html") << "<!doctype html>";
    const std::string address = InstalledPageIn(root / "bin", kInstalledPageFromProgramFolder);
    EXPECT_TRUE(address.starts_with("file:///")) << address;
    // Only the end is compared, because the temporary folder differs between systems.
    EXPECT_TRUE(address.ends_with("/mirvane%20web%20" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
        + "/share/mirvane/web/index.html"))
        << address;
    // The page lies beside bin, so the way to it leads up one folder; the address must have that
    // step resolved.
    EXPECT_EQ(address.find(".."), std::string::npos) << address;
    // A folder of that name is no page.
    fs::create_directories(root / "web" / "index.html");
    EXPECT_EQ(InstalledPageIn(root, kInstalledPageInInstallFolder), "");
    EXPECT_EQ(InstalledPageIn({}, kInstalledPageInInstallFolder), "");
    fs::remove_all(root);
}

} // namespace
} // namespace mv
