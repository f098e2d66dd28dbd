// What Windows reads from mirvane.scr without running it: the name in string
// resource 1, the icon, the version information and the manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Checks the resources built into the mirvane.scr that lies in the test program's own folder. The
// fixture works out that path once, maps the file as data for each test and unloads it afterwards.
// The icon and manifest tests take raw bytes through the fixture's resource reader, and the string
// test asks the mapped module directly. The version test goes by the path alone, because those
// calls open the file themselves.
std::string ScreenSaverBesideThisProgram()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1) + "mirvane.scr";
}

class ScreenSaverResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr) << m_path;
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp has failed, so the handle may still be
        // null here.
        if (m_module) FreeLibrary(m_module);
    }
    // Returns a copy of the resource's bytes, sized explicitly because binary resources hold
    // zeros. A missing resource gives an empty string. Type comes before name here, the reverse of
    // FindResourceA.
    std::string Resource(LPCSTR type, LPCSTR name) const
    {
        HRSRC found = FindResourceA(m_module, name, type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(m_module, found)));
        return std::string(data, SizeofResource(m_module, found));
    }

    std::string m_path = ScreenSaverBesideThisProgram();
    HMODULE m_module = nullptr;
};

TEST_F(ScreenSaverResources, StringOneNamesTheSaverForTheDisplaySettings)
{
    char name[64] = {};
    ASSERT_GT(LoadStringA(m_module, 1, name, sizeof name), 0);
    EXPECT_STREQ(name, "Mirvane");
}

TEST_F(ScreenSaverResources, CarriesAnIconOfEverySizeWindowsAsksFor)
{
    // RT_GROUP_ICON 1: a six-byte header, then 14 bytes per image whose
    // first byte is its width (0 for 256).
    const std::string group = Resource(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1));
    ASSERT_GE(group.size(), 6u);
    // The count is stored low byte first: bytes 9 and 0 give 9 images, so the group must be 6 + 14
    // * 9 = 132 bytes. The casts keep bytes above 127 from turning negative.
    const size_t images = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
    ASSERT_EQ(group.size(), 6 + 14 * images);
    std::vector<int> widths;
    for (size_t i = 0; i < images; ++i) {
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        widths.push_back(width == 0 ? 256 : width);
    }
    // The order counts too: the images must be stored from smallest to largest.
    EXPECT_EQ(widths, (std::vector<int> { 16, 20, 24, 32, 40, 48, 64, 96, 256 }));
}

TEST_F(ScreenSaverResources, ManifestDeclaresDpiAwareness)
{
    const std::string manifest = Resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1)); // RT_MANIFEST 1
    // Per-monitor v2 where Windows knows it, per-monitor on Windows 8.1,
    // system-wide awareness before that.
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
}

TEST_F(ScreenSaverResources, VersionInformationNamesTheProductAndVersion)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(m_path.c_str(), 0, size, block.data()));
    // A missing key yields an empty string, so the comparison fails instead of reading a null
    // pointer. The text found points into block and is copied out.
    const auto value = [&](const char* key) {
        char* text = nullptr;
        UINT length = 0;
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
        if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return std::string();
        return std::string(text);
    };
    EXPECT_EQ(value("ProductName"), "Mirvane");
    EXPECT_EQ(value("FileVersion"), "1.3.0.0");
    EXPECT_EQ(value("OriginalFilename"), "mirvane.scr");
    // Explorer's Details tab shows this line: the holders and the licence.
    EXPECT_EQ(value("LegalCopyright"), "Copyright (c) 2026 The Mirvane developers. MIT licence.");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major version and the low word the minor: 0x0001 and 0x0003 make 1.3,
    // which must agree with the FileVersion text above.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010003u);
}

} // namespace
