// The animated GIF writer, read back with giflib's decoder: exact colours,
// the frame timing and looping, and the refusal of frames a GIF cannot hold.
#include "tools/image_files.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace mv::tools {
namespace {

// Owns the giflib handle and reads the whole file up front. The file member is null when decoding
// failed, so a test must check it before calling Pixel, which does not.
struct DecodedGif {
    explicit DecodedGif(const std::string& path)
    {
        int error = 0;
        file = DGifOpenFileName(path.c_str(), &error);
        if (file && DGifSlurp(file) != GIF_OK) file = nullptr;
    }
    ~DecodedGif()
    {
        int error = 0;
        if (file) DGifCloseFile(file, &error);
    }

    // Pixel (x, y) of frame k as the frame would store it: blue, green, red.
    std::array<uint8_t, 3> Pixel(int k, int x, int y) const
    {
        const SavedImage& image = file->SavedImages[k];
        // A frame's own colour table takes precedence over the file's shared one, as the GIF
        // format lays down.
        const ColorMapObject* table = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
        // The raster holds one byte per pixel, an index into the table, in rows of exactly Width
        // bytes without the padding a FrameImage row may have.
        const GifColorType c = table->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
        return { c.Blue, c.Green, c.Red };
    }

    GifFileType* file = nullptr;
};

class GifAnimationTest : public ::testing::Test {
protected:
    // The test's name is part of the file name, so the tests of this fixture do not write over
    // each other's file.
    std::string path = (std::filesystem::temp_directory_path()
        / ("mv_gif_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".gif"))
                           .string();
    // Runs even after a failed ASSERT has ended the test early, so the file does not stay behind.
    void TearDown() override { std::remove(path.c_str()); }
};

// Colour i of a frame whose every pixel differs: i spread over all three bytes.
void PaintDistinctColours(FrameImage& frame, int colours)
{
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            // The index runs on across rows and wraps at the colour count, so all colours appear
            // only if the frame has at least that many pixels: 17 x 17 gives 289 for 256 colours,
            // 20 x 20 gives 400 for 257.
            const int i = (y * frame.Width() + x) % colours;
            uint8_t* p = frame.Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(i * 7);
            // The last byte alone separates indices 0 to 255, but at 256 it wraps back to 255 and
            // the first byte to 0, the same as for index 0. Only this byte then differs, 32
            // against 0, which is what makes 257 colours really distinct.
            p[1] = static_cast<uint8_t>(i >> 3);
            p[2] = static_cast<uint8_t>(255 - i);
        }
}

// A failed ASSERT leaves only this helper, not the calling test, so each frame reports its first
// wrong pixel and the caller goes on.
void ExpectFramesEqual(const DecodedGif& gif, int k, const FrameImage& frame)
{
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const uint8_t* p = frame.Row(y) + 3 * x;
            ASSERT_EQ(gif.Pixel(k, x, y), (std::array<uint8_t, 3> { p[0], p[1], p[2] }))
                << "frame " << k << " at " << x << "," << y;
        }
}

TEST_F(GifAnimationTest, StoresEveryFrameExactlyWithItsTimingAndLoopsForever)
{
    auto frame = std::make_unique<FrameImage>();
    frame->Resize(17); // an odd edge: no row padding is written
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(path, 17));
    // GIF colour tables have power-of-two sizes, so these counts cover the smallest tables, sizes
    // that need rounding up (3 to 4, 255 to 256) and the full 256.
    const int colourCounts[] = { 1, 2, 3, 255, 256 };
    for (int colours : colourCounts) {
        PaintDistinctColours(*frame, colours);
        ASSERT_EQ(gif.AddFrame(*frame), GifAnimation::Result::Ok) << colours << " colours";
    }
    ASSERT_TRUE(gif.Close());

    DecodedGif decoded(path);
    ASSERT_NE(decoded.file, nullptr);
    ASSERT_EQ(decoded.file->ImageCount, 5);
    EXPECT_EQ(decoded.file->SWidth, 17);
    EXPECT_EQ(decoded.file->SHeight, 17);
    for (int k = 0; k < 5; ++k) {
        // The picture depends only on the colour count and frame size, so painting it again gives
        // the reference without keeping five frames.
        PaintDistinctColours(*frame, colourCounts[k]);
        ExpectFramesEqual(decoded, k, *frame);
        GraphicsControlBlock timing {};
        ASSERT_EQ(DGifSavedExtensionToGCB(decoded.file, k, &timing), GIF_OK);
        // GIF delays are in hundredths of a second: 4 means 40 ms, or 25 frames a second.
        EXPECT_EQ(timing.DelayTime, 4) << "frame " << k;
        EXPECT_EQ(timing.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // Browsers loop an animation that carries the NETSCAPE2.0 block with a
    // repeat count of 0 ahead of its first frame.
    const SavedImage& first = decoded.file->SavedImages[0];
    bool loops = false;
    // The name and its data are neighbouring blocks, so the loop stops one short of the end to
    // keep i + 1 in range.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& name = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11
            && std::string(reinterpret_cast<char*>(name.Bytes), 11) == "NETSCAPE2.0" && data.ByteCount == 3)
            loops = data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    EXPECT_TRUE(loops);
}

TEST_F(GifAnimationTest, RefusesAFrameOfMoreThan256ColoursAndGoesOn)
{
    auto frame = std::make_unique<FrameImage>();
    frame->Resize(20);
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(path, 20));
    PaintDistinctColours(*frame, 257);
    EXPECT_EQ(gif.AddFrame(*frame), GifAnimation::Result::TooManyColours);
    PaintDistinctColours(*frame, 9);
    EXPECT_EQ(gif.AddFrame(*frame), GifAnimation::Result::Ok);
    ASSERT_TRUE(gif.Close());
    DecodedGif decoded(path);
    ASSERT_NE(decoded.file, nullptr);
    // The refused frame must leave no trace: the nine-colour frame is the only image, at index 0.
    ASSERT_EQ(decoded.file->ImageCount, 1);
    ExpectFramesEqual(decoded, 0, *frame);
}

TEST_F(GifAnimationTest, FailsCleanlyOnAPlaceThatCannotBeWrittenOrAWrongSize)
{
    GifAnimation nowhere;
    EXPECT_FALSE(nowhere.Open("/nonexistent-folder/x.gif", 10));
    auto frame = std::make_unique<FrameImage>();
    frame->Resize(10);
    // Adding to an animation whose Open failed must report an error rather than crash.
    EXPECT_EQ(nowhere.AddFrame(*frame), GifAnimation::Result::WriteFailed);

    GifAnimation gif;
    ASSERT_TRUE(gif.Open(path, 12));
    // The animation was opened for an edge of 12 and the frame's is 10; the mismatch gives the
    // same result as a failed write.
    EXPECT_EQ(gif.AddFrame(*frame), GifAnimation::Result::WriteFailed);
}

} // namespace
} // namespace mv::tools
