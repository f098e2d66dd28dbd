// Writing frames to disk: one frame as PNG or binary PPM, or all frames of a
// run as one looping animated GIF.
#pragma once

#include "engine/engine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct GifFileType;

namespace mv::tools {

enum class ImageFormat { Png, Ppm, Gif };

// The format a file name asks for by its ending, if it is one of ours.
bool FormatForPath(const std::string& path, ImageFormat& format);

// False when the file cannot be written. Png and Ppm only.
bool WriteImage(const FrameImage& frame, const std::string& path, ImageFormat format);

// An animated GIF that loops forever, 40 ms a frame, written as frames come.
//
// Every frame is stored exactly: it gets a colour table of its own made from
// the colours it holds. The engine's frames hold at most 256 colours (the
// nine palette entries in Flat, the 256-entry ramp in Soft and Goo), which
// is what one GIF table holds; a frame with more cannot be stored exactly
// and is refused rather than written with colours changed.
class GifAnimation {
public:
    enum class Result { Ok, TooManyColours, WriteFailed };

    static constexpr int kFrameDelayCentiseconds = 4;
    static constexpr int kMaxColours = 256;

    GifAnimation() = default;
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;
    ~GifAnimation(); // closes the file if Close was not called

    // Creates the file for frames of edge x edge pixels; false on failure.
    bool Open(const std::string& path, int edge);

    // Appends one frame of the edge given to Open.
    Result AddFrame(const FrameImage& frame);

    // Finishes the file; false when the last bytes could not be written.
    bool Close();

private:
    bool WriteLoopExtension();

    std::FILE* m_stream = nullptr;
    GifFileType* m_file = nullptr;
    int m_edge = 0;
    std::vector<uint8_t> m_indexes; // one frame's pixels as table indexes
};

} // namespace mv::tools
