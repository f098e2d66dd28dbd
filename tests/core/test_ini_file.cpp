// The settings file's text format: IniDocument parses, edits and writes it
// back, keeping every line a save does not change.
#include "presets/ini_file.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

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

} // namespace
} // namespace mv
