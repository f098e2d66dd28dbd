// Writing a frame to disk as PNG or binary PPM.
#pragma once

#include "engine/engine.h"

#include <string>

namespace mv::tools {

enum class ImageFormat { Png, Ppm };

// The format a file name asks for by its ending, if it is one of ours.
bool FormatForPath(const std::string& path, ImageFormat& format);

// False when the file cannot be written.
bool WriteImage(const FrameImage& frame, const std::string& path, ImageFormat format);

} // namespace mv::tools
