// The rules of a host with one surface per output: which outputs get one,
// which take a frame, buffer sizes at a scale, the tile filling a buffer
// from its corner, system keys and the pointer's start.
#include "engine/engine.h"
#include "saver/surface_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mv {
namespace {

TEST(SurfaceRules, WantedOutputComesFromTheOptionThenTheLocker)
{
    EXPECT_EQ(WantedOutput(std::string("DP-1"), "HDMI-A-1"), "DP-1");
    EXPECT_EQ(WantedOutput(std::nullopt, "HDMI-A-1"), "HDMI-A-1");
    EXPECT_EQ(WantedOutput(std::nullopt, ""), std::nullopt);
    EXPECT_EQ(WantedOutput(std::nullopt, nullptr), std::nullopt);

    EXPECT_TRUE(OutputChosen("DP-1", std::nullopt));
    EXPECT_TRUE(OutputChosen("DP-1", std::string("DP-1")));
    EXPECT_FALSE(OutputChosen("DP-10", std::string("DP-1")));
    EXPECT_FALSE(OutputChosen("", std::string("DP-1")));
}

TEST(SurfaceRules, BufferEdgeIsTheDeviceSize)
{
    struct Case {
        int32_t logical, scale, device;
    };
    const Case cases[] = {
        { 1280, 1, 1280 },
        { 400, 2, 800 },
        { 640, 3, 1920 },
        { 1280, 0, 1280 },
        { 1280, -2, 1280 },
        { 0, 2, 0 },
        { -5, 1, 0 },
        { 20000, 1, 16384 },
        { INT32_MAX, 4, 16384 },
    };
    for (const Case& c : cases) EXPECT_EQ(BufferEdge(c.logical, c.scale), c.device) << c.logical << " at " << c.scale;
}

TEST(SurfaceRules, AnOutputTakesAFrameWhenSizedLitAndDoneWithTheLast)
{
    EXPECT_TRUE(TakesFrame({ true, true, false }));
    EXPECT_FALSE(TakesFrame({ false, true, false })); // no size yet
    EXPECT_FALSE(TakesFrame({ true, false, false })); // switched off
    EXPECT_FALSE(TakesFrame({ true, true, true })); // the last frame not shown yet

    EXPECT_FALSE(AnyOutputLit({}));
    EXPECT_FALSE(AnyOutputLit({ { true, false, false }, { true, false, false } })); // every output off
    EXPECT_FALSE(AnyOutputLit({ { false, true, false } }));
    EXPECT_TRUE(AnyOutputLit({ { true, false, false }, { true, true, true } })); // lit, waiting for its frame
}

// A frame of edge 3 in word pixels whose pixel (x, y) is 0x00YYXX00-ish, so
// that each position says where it came from.
FrameImage NumberedFrame(int edge)
{
    FrameImage frame;
    frame.UseWordPixels(PixelFormat {});
    frame.Resize(edge);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            const uint32_t value = 0x010000u * uint32_t(y + 1) + 0x100u * uint32_t(x + 1);
            std::memcpy(frame.Row(y) + 4 * x, &value, 4);
        }
    return frame;
}

uint32_t PixelAt(const std::vector<uint8_t>& pixels, int32_t stride, int32_t x, int32_t y)
{
    uint32_t value = 0;
    std::memcpy(&value, pixels.data() + int64_t(y) * stride + 4 * x, 4);
    return value;
}

TEST(SurfaceRules, TileFillsTheBufferFromItsCornerAndIsCutAtTheEdges)
{
    const FrameImage frame = NumberedFrame(3);
    struct Case {
        int32_t width, height, stride;
    };
    for (const Case c : { Case { 7, 5, 7 * 4 }, Case { 2, 2, 8 }, Case { 3, 3, 20 }, Case { 8, 1, 32 } }) {
        std::vector<uint8_t> pixels(size_t(c.stride) * c.height + 4, 0xAB);
        TileIntoPixels(frame, pixels.data(), c.width, c.height, c.stride);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                uint32_t expected = 0;
                std::memcpy(&expected, frame.Row(y % 3) + 4 * (x % 3), 4);
                ASSERT_EQ(PixelAt(pixels, c.stride, x, y), expected) << c.width << "x" << c.height << " at " << x << "," << y;
            }
        // Nothing past each row's width (the stride's padding) is touched.
        if (c.stride > c.width * 4) {
            EXPECT_EQ(pixels[size_t(c.width) * 4], 0xAB);
        }
        EXPECT_EQ(pixels.back(), 0xAB);
    }
}

TEST(SurfaceRules, TileFillingRefusesWhatItCannotFill)
{
    FrameImage bytes; // three-byte pixels: not what a buffer takes
    bytes.Resize(4);
    std::vector<uint8_t> pixels(64, 0x11);
    TileIntoPixels(bytes, pixels.data(), 4, 4, 16);
    EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0x11));
    const FrameImage words = NumberedFrame(3);
    TileIntoPixels(words, pixels.data(), 0, 4, 16);
    TileIntoPixels(words, pixels.data(), 4, -1, 16);
    EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0x11));
}

TEST(SurfaceRules, SystemKeysAreAltF10AndAnythingWithAlt)
{
    struct Case {
        uint32_t keysym;
        bool altHeld;
        bool system;
    };
    const Case cases[] = {
        { 0xffe9, false, true }, // Alt_L
        { 0xffea, true, true }, // Alt_R (Alt is held while it is down)
        { 0xffe7, false, true }, // Meta_L
        { 0xffe8, false, true }, // Meta_R
        { 0xffc7, false, true }, // F10
        { 0x0078, true, true }, // Alt+x
        { 0x0078, false, false }, // x
        { 0xffc6, false, false }, // F9
        { 0xff1b, false, false }, // Escape
        { 0xffe3, false, false }, // Control_L
        { 0, false, false }, // a key without a keymap
    };
    for (const Case& c : cases) EXPECT_EQ(IsSystemKeySym(c.keysym, c.altHeld), c.system) << std::hex << c.keysym;
}

TEST(SurfaceRules, FirstPointerPositionIsTheStart)
{
    PointerAnchor anchor;
    CursorPoint start { -1, -1 };
    EXPECT_FALSE(anchor.Anchored());
    EXPECT_EQ(anchor.Moved({ 1500, 20 }, start).Kind, InputKind::Other);
    EXPECT_TRUE(anchor.Anchored());
    EXPECT_EQ(start.X, 1500);
    EXPECT_EQ(start.Y, 20);

    // Later positions are moves, measured from that start by the close rules.
    struct Case {
        CursorPoint at;
        bool closes;
    };
    for (const Case c : { Case { { 1505, 15 }, false }, Case { { 1506, 20 }, true }, Case { { 1500, 26 }, true },
             Case { { 1497, 23 }, false } }) {
        const InputEvent event = anchor.Moved(c.at, start);
        EXPECT_EQ(event.Kind, InputKind::PointerMove);
        EXPECT_EQ(CloseRules::ShouldClose(event, start), c.closes) << c.at.X << "," << c.at.Y;
        EXPECT_EQ(start.X, 1500); // the start stays
    }
}

TEST(SurfaceRules, PromptTakesTheKeysTheX11DialogsTake)
{
    struct Case {
        const char* what;
        uint32_t keysym;
        const char* text;
        KeyModifiers held;
        std::optional<FormKey> key;
        const char* typed;
    };
    const Case cases[] = {
        { "a letter", 0x61, "a", {}, FormKey::Text, "a" },
        { "a shifted letter", 0x41, "A", { true, false, false }, FormKey::Text, "A" },
        { "a letter beyond ASCII", 0xe9, "\xc3\xa9", {}, FormKey::Text, "\xc3\xa9" },
        { "Return", 0xff0d, "\r", {}, FormKey::Enter, "" },
        { "keypad Enter", 0xff8d, "\r", {}, FormKey::Enter, "" },
        { "Escape", 0xff1b, "\x1b", {}, FormKey::Escape, "" },
        { "BackSpace", 0xff08, "\b", {}, FormKey::Backspace, "" },
        { "Tab", 0xff09, "\t", {}, FormKey::Tab, "" },
        { "Shift+Tab", 0xff09, "\t", { true, false, false }, FormKey::BackTab, "" },
        { "ISO_Left_Tab", 0xfe20, "", { true, false, false }, FormKey::BackTab, "" },
        { "Space", 0x20, " ", {}, FormKey::Space, "" },
        { "Ctrl+a", 0x61, "\x01", { false, true, false }, std::nullopt, "" },
        { "Alt+a", 0x61, "a", { false, false, true }, std::nullopt, "" },
        { "Shift alone", 0xffe1, "", { true, false, false }, std::nullopt, "" },
        { "Delete", 0xffff, "\x7f", {}, std::nullopt, "" },
        { "F1", 0xffbe, "", {}, std::nullopt, "" },
    };
    for (const Case& c : cases) {
        const auto key = PromptKeyOf(c.keysym, c.text, c.held);
        ASSERT_EQ(key.has_value(), c.key.has_value()) << c.what;
        if (!key) continue;
        EXPECT_EQ(key->Key, *c.key) << c.what;
        EXPECT_EQ(key->Text, c.typed) << c.what;
    }
}

// The keys typed between the input that opens the prompt and its opening
// reach it in order; keys with no input waiting, and those kept for an input
// that opened no prompt, reach nothing.
TEST(SurfaceRules, KeysTypedBeforeThePromptOpensAreItsOwn)
{
    auto text = [](const std::vector<PromptKey>& keys) {
        std::string typed;
        for (const PromptKey& key : keys) typed += key.Key == FormKey::Enter ? std::string("\n") : key.Text;
        return typed;
    };
    EarlyPromptKeys early;
    EXPECT_FALSE(early.Keep({ FormKey::Text, "x" })) << "the key that wakes the saver is no password";
    early.InputPassed();
    EXPECT_TRUE(early.Keep({ FormKey::Text, "l" }));
    EXPECT_TRUE(early.Keep({ FormKey::Text, "e" }));
    EXPECT_TRUE(early.Keep({ FormKey::Enter, "" }));
    EXPECT_EQ(text(early.Take()), "le\n");
    EXPECT_EQ(text(early.Take()), "") << "taken once";
    early.InputHandled();
    EXPECT_FALSE(early.Keep({ FormKey::Text, "y" }));
    EXPECT_EQ(text(early.Take()), "");

    // An input that opened no prompt (a small pointer move) drops what was kept.
    early.InputPassed();
    early.Keep({ FormKey::Text, "z" });
    early.InputHandled();
    EXPECT_EQ(text(early.Take()), "");

    // A held key repeating before the prompt opens keeps no more than a prompt takes.
    early.InputPassed();
    for (int i = 0; i < 10000; ++i) early.Keep({ FormKey::Text, "a" });
    EXPECT_EQ(early.Take().size(), 256u);
}

} // namespace
} // namespace mv