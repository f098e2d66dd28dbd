// The preset text: EncodePreset, DecodePreset and the built-in presets.
#include "common/mv_error.h"
#include "presets/mv_util.h"

#include <gtest/gtest.h>

#include <optional>

namespace mv {
namespace {

// Returns the message of the MvError, or an empty text when decoding succeeds. The scene is passed
// by reference, so the caller also sees the fields set before a failure.
std::string DecodeError(const std::string& text, SceneSettings& s)
{
    try {
        DecodePreset(text, s);
    } catch (const MvError& error) {
        return error.what();
    }
    return "";
}

// The palette is held by channel: the third colour is spread over the three arrays as 223, 127 and
// 175, which the table below gives as 0xDF7FAF.
TEST(DecodePreset, CowExample)
{
    SceneSettings s;
    DecodePreset(std::string(BuiltInPresets[0]), s);
    EXPECT_EQ(s.PresetName, "Cow");
    EXPECT_EQ(s.ShadeMode, 0);
    EXPECT_EQ(s.ColourLevels, 1);
    EXPECT_EQ(s.BlobCount, 16);
    EXPECT_EQ(s.BlobRadius, 48);
    EXPECT_EQ(s.ImageSize, 200);
    EXPECT_EQ(s.PaletteRed, (std::array<uint8_t, 9> { 0, 255, 223, 175, 127, 79, 31, 0, 0 }));
    EXPECT_EQ(s.PaletteGreen, (std::array<uint8_t, 9> { 0, 255, 127, 127, 127, 63, 0, 0, 0 }));
    EXPECT_EQ(s.PaletteBlue, (std::array<uint8_t, 9> { 0, 255, 175, 183, 127, 71, 15, 0, 0 }));
}

// Name, style, levels, count, radius, tile and the nine colours as RRGGBB.
struct BuiltIn {
    const char* name;
    int shade, levels, count, radius, tile;
    uint32_t colours[9];
};

// The rows stand in the order of BuiltInPresets, because the test pairs them by index. A preset
// added, moved or changed there needs the same step here.
const BuiltIn kBuiltIns[] = {
    { "Cow", 0, 1, 16, 48, 200, { 0x000000, 0xFFFFFF, 0xDF7FAF, 0xAF7FB7, 0x7F7F7F, 0x4F3F47, 0x1F000F, 0x000000, 0x000000 } },
    { "Zebra", 0, 8, 16, 48, 144, { 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000 } },
    { "Negative", 1, 8, 8, 64, 160,
        { 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000 } },
    { "Black Fog", 1, 8, 16, 48, 144,
        { 0x010101, 0x202020, 0x404040, 0x606060, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xFFFFFF } },
    { "Grafik", 0, 8, 4, 80, 160, { 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF } },
    { "Fat Cloud", 2, 8, 20, 40, 144,
        { 0x0080FF, 0x0050FF, 0x40A9FF, 0x80F0FF, 0xC0FFFF, 0xFFFFFF, 0xFFFFC0, 0xFFFF80, 0xFFFF40 } },
    { "Giraffe", 0, 8, 4, 80, 160, { 0xFFFFC0, 0xFFE070, 0xF0A020, 0xC86000, 0xA02000, 0xC86000, 0xF0A020, 0xFFE070, 0xFFFFC0 } },
    { "Lava", 1, 8, 16, 40, 144, { 0x000000, 0xC02800, 0xFF5000, 0xFF7800, 0xFFA000, 0xFFC820, 0xFFF060, 0xFFFFA0, 0xFFFFE0 } },
    { "Bubblegum", 2, 8, 16, 40, 128,
        { 0x000000, 0xC000C0, 0xFF00FF, 0xFF80FF, 0xFFA0FF, 0xFFC0FF, 0xFFE0FF, 0xFFF0FF, 0xFFFFFF } },
    { "Blue Ghost", 1, 8, 4, 80, 192,
        { 0xC0FFFF, 0x70E0FF, 0x20A0F0, 0x0060C8, 0x0020A0, 0x0060C8, 0x20A0F0, 0x70E0FF, 0xC0FFFF } },
    { "Pink", 0, 2, 8, 64, 240, { 0xFFFFFF, 0xFFDFE7, 0xFFBFCF, 0xFF9FB7, 0xFF7F9F, 0xFF5F87, 0xFF3F6F, 0xFF1F57, 0xFF003F } },
    { "Bacteria", 1, 8, 6, 48, 240,
        { 0x87CFDF, 0xAFE7FF, 0xD7FFDF, 0xFFE7BF, 0xD7CF9F, 0xAFB77F, 0x879F5F, 0x5F873F, 0x376F1F } },
    { "Camouflage", 0, 4, 8, 64, 240,
        { 0xFFFFC0, 0xE0FF70, 0xA0F020, 0x60C800, 0x20A000, 0x70E0FF, 0x20A0F0, 0x0060C8, 0x0020A0 } },
    { "Purple Dream", 1, 8, 8, 64, 224,
        { 0xC000FF, 0xA020DF, 0x8040BF, 0xA0609F, 0xC0807F, 0xE0A05F, 0xFFC03F, 0xFFE01F, 0xFFFF00 } },
    { "Sugar", 2, 8, 16, 48, 128, { 0x00FF80, 0x80FF80, 0xFFFF80, 0xFFC080, 0xFF80FF, 0xFFC080, 0xFFFF80, 0x80FF80, 0x00FF80 } },
    { "Conception", 0, 6, 4, 48, 320,
        { 0xBFCFDF, 0xAFC7DF, 0x9FBFDF, 0x8FB7BF, 0x7F8F9F, 0x4F677F, 0x1F3F5F, 0x00173F, 0x00001F } },
    { "Boiling Point", 0, 6, 80, 16, 120,
        { 0xBF7F9F, 0xCF7FA7, 0xDF7FAF, 0xAF7FB7, 0x7F7F7F, 0x4F3F47, 0x1F000F, 0x000000, 0x000000 } },
    { "Bubblicious", 2, 8, 48, 16, 192,
        { 0x80FFFF, 0xFFFFFF, 0xFFFFC0, 0xFFE080, 0xFFC040, 0xFFA000, 0xFF8000, 0xFF4040, 0xFF8000 } },
};

TEST(BuiltInPresets, DecodeToTheirTableAndEncodeBackExactly)
{
    // With fewer rows than presets, the loop would read past the end of the table.
    static_assert(std::size(kBuiltIns) == BuiltInPresetCount);
    for (int i = 0; i < BuiltInPresetCount; ++i) {
        const BuiltIn& want = kBuiltIns[i];
        SceneSettings s;
        DecodePreset(std::string(BuiltInPresets[i]), s);
        EXPECT_EQ(s.PresetName, want.name);
        EXPECT_EQ(s.ShadeMode, want.shade) << want.name;
        EXPECT_EQ(s.ColourLevels, want.levels) << want.name;
        EXPECT_EQ(s.BlobCount, want.count) << want.name;
        EXPECT_EQ(s.BlobRadius, want.radius) << want.name;
        EXPECT_EQ(s.ImageSize, want.tile) << want.name;
        for (int c = 0; c < 9; ++c) {
            const uint32_t rgb = (uint32_t(s.PaletteRed[c]) << 16) | (uint32_t(s.PaletteGreen[c]) << 8) | s.PaletteBlue[c];
            EXPECT_EQ(rgb, want.colours[c]) << want.name << " colour " << c;
        }
        // Decoding also accepts numbers written in other ways, such as $FF for 255. Encoding back
        // to the same text pins the padding and the widths too.
        EXPECT_EQ(EncodePreset(s.PresetName, s), BuiltInPresets[i]);
        SceneSettings appended;
        // Decoding stops after the last blue value, so digits and text behind it change nothing.
        DecodePreset(std::string(BuiltInPresets[i]) + "0123 trailing", appended);
        EXPECT_EQ(appended, s);
    }
}

// The values drawn fit their places in the text: one digit for style and levels, three for the
// others. A wider one, such as a count of 1000, does not survive the trip.
TEST(EncodePreset, RoundTripsEveryValueInRange)
{
    Random rng(7);
    for (int trial = 0; trial < 500; ++trial) {
        SceneSettings s;
        s.ShadeMode = static_cast<uint8_t>(rng.R(3));
        s.ColourLevels = 1 + rng.R(8);
        s.BlobCount = 4 + rng.R(125);
        s.BlobRadius = 16 + rng.R(113);
        s.ImageSize = 40 + rng.R(281);
        for (int i = 0; i < 9; ++i) {
            s.PaletteRed[i] = static_cast<uint8_t>(rng.R(256));
            s.PaletteGreen[i] = static_cast<uint8_t>(rng.R(256));
            s.PaletteBlue[i] = static_cast<uint8_t>(rng.R(256));
        }
        s.PresetName = trial % 5 == 0 ? "" : "Preset " + std::to_string(trial);
        const std::string text = EncodePreset(s.PresetName, s);
        // 93 is the bar, one digit each for style and levels, three each for count, radius and
        // tile, and three for each of the 27 colour values: 1 + 2 + 9 + 81.
        ASSERT_EQ(text.size(), s.PresetName.size() + 93);
        SceneSettings back;
        DecodePreset(text, back);
        ASSERT_EQ(back, s) << text;
    }
}

// Fields are set one after another, so a failure keeps those before it. Short|2801 sets the style
// to 2 and the levels to 8, takes the count from the two digits left and fails at the empty
// radius. Without a bar there is no error and nothing changes, not even the name.
TEST(DecodePreset, BadTextsAndWhatTheyLeave)
{
    SceneSettings before;
    DecodePreset(std::string(BuiltInPresets[7]), before);

    struct Case {
        std::string text;
        std::string error;
        std::string name;
        int shade;
    };
    // The message quotes the field as it was cut out. In the text with two bars only the first
    // ends the name, so B falls in the style's place. In the last text the count's three
    // characters are '16 ', and the space after the digits is refused.
    const Case cases[] = {
        { "", "", "Lava", 1 },
        { "no bar at all", "", "Lava", 1 },
        { "Ends|", "'' is not a valid integer value", "Ends", 1 },
        { "A|B|01016048200", "'B' is not a valid integer value", "A", 1 },
        { "Short|2801", "'' is not a valid integer value", "Short", 2 },
        { "Space|0 016", "' ' is not a valid integer value", "Space", 0 },
        { "Trail|0816 ", "'16 ' is not a valid integer value", "Trail", 0 },
    };
    for (const Case& c : cases) {
        SceneSettings s = before;
        EXPECT_EQ(DecodeError(c.text, s), c.error) << c.text;
        EXPECT_EQ(s.PresetName, c.name) << c.text;
        EXPECT_EQ(s.ShadeMode, c.shade) << c.text;
        EXPECT_EQ(s.PaletteBlue, before.PaletteBlue) << c.text; // never reached
    }
}

// A text from outside either decodes whole or leaves everything as it was,
// unlike DecodePreset, which keeps what it read before a failing field.
TEST(DecodeWholePreset, DecodesAllOrNothing)
{
    SceneSettings lava;
    DecodePreset(std::string(BuiltInPresets[7]), lava);
    struct Case {
        std::string text;
        std::optional<std::string> message;
    };
    // The first two texts are errors here, although DecodePreset passes over them in silence. In
    // the last one the name and the style 0 can be read before the x fails, yet the scene must
    // still equal Lava.
    const Case cases[] = {
        { "", kNotAPresetTextMessage },
        { "no bar at all", kNotAPresetTextMessage },
        { "Ends|", "'' is not a valid integer value" },
        { "Short|2801", "'' is not a valid integer value" },
        { "Bad|0x016048200", "'x' is not a valid integer value" },
    };
    for (const Case& c : cases) {
        SceneSettings s = lava;
        EXPECT_EQ(DecodeWholePreset(c.text, s), c.message) << c.text;
        EXPECT_EQ(s, lava) << c.text;
    }
    SceneSettings s = lava;
    EXPECT_EQ(DecodeWholePreset(std::string(BuiltInPresets[0]), s), std::nullopt);
    EXPECT_EQ(s.PresetName, "Cow");
    EXPECT_EQ(EncodePreset(s.PresetName, s), BuiltInPresets[0]);
}

// Counted from the bar, the style is at 1, the levels at 2, the count at 3 to 5, the radius at 6
// to 8, the tile at 9 to 11 and the first red from 12. Whatever converts is taken: 999 keeps its
// low eight bits, 999 - 768 = 231, and a style of 7 or a count of -12 stays as it is.
TEST(DecodePreset, ConvertsWhateverFitsWithoutRangeChecks)
{
    SceneSettings s;
    std::string text = std::string(BuiltInPresets[0]);
    text.replace(text.find('|') + 12, 3, "999"); // first red value
    text[text.find('|') + 1] = '7';
    text.replace(text.find('|') + 3, 3, "-12");
    DecodePreset(text, s);
    EXPECT_EQ(s.PaletteRed[0], 231);
    EXPECT_EQ(s.ShadeMode, 7);
    EXPECT_EQ(s.BlobCount, -12);

    SceneSettings hex;
    std::string hexText = std::string(BuiltInPresets[0]);
    // A dollar sign makes the field hexadecimal, so $FF gives 255 within the same three
    // characters.
    hexText.replace(hexText.find('|') + 12, 3, "$FF");
    DecodePreset(hexText, hex);
    EXPECT_EQ(hex.PaletteRed[0], 255);

    // One character short: the last blue value comes from two digits.
    SceneSettings shortText;
    std::string cut = std::string(BuiltInPresets[1]);
    cut.pop_back();
    DecodePreset(cut, shortText);
    EXPECT_EQ(shortText.PaletteBlue[8], 0);
}

TEST(EncodePreset, WideValuesShiftLaterFields)
{
    SceneSettings s;
    DecodePreset(std::string(BuiltInPresets[0]), s);
    s.BlobCount = 1000;
    const std::string text = EncodePreset("Wide", s);
    // One more than the usual 93 after the name, because a value is padded to its width but not
    // cut to it.
    EXPECT_EQ(text.size(), 4 + 94u);
    SceneSettings back;
    DecodePreset(text, back);
    // The digits 1000 and 048 are read again as 100 and 004, and the fields behind them start one
    // place late.
    EXPECT_EQ(back.BlobCount, 100);
    EXPECT_EQ(back.BlobRadius, 4); // "0" of the count, then "04" of "048"
    s.BlobCount = -5;
    // The padding zeros go before the sign, so -5 becomes 0-5, which does not convert back.
    EXPECT_NE(EncodePreset("Neg", s).find("|010-5048"), std::string::npos);
    EXPECT_THROW(DecodePreset(EncodePreset("Neg", s), back), MvError);
}

// The text before the first bar is compared whole and the lowest index wins, so the second Twin
// cannot be reached by name. An empty name matches the entry that begins with a bar, and a name
// not in the list gives no index.
TEST(PresetStore, FindsTheFirstEntryOfAName)
{
    PresetStore store;
    store.PresetList = { std::string(BuiltInPresets[0]), "Twin|0", "Twin|1", "|2" };
    EXPECT_EQ(store.IndexOfName("Cow"), 0);
    EXPECT_EQ(store.IndexOfName("Twin"), 1);
    EXPECT_EQ(store.IndexOfName(""), 3);
    EXPECT_EQ(store.IndexOfName("Cow|0"), std::nullopt);
    EXPECT_EQ(store.IndexOfName("Lava"), std::nullopt);
}

TEST(PresetNameOf, TakesTheTextBeforeTheFirstBar)
{
    EXPECT_EQ(PresetNameOf(BuiltInPresets[3]), "Black Fog");
    EXPECT_EQ(PresetNameOf("A|B|0"), "A");
    EXPECT_EQ(PresetNameOf("|0"), "");
}

} // namespace
} // namespace mv
