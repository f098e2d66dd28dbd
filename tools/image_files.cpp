#include "tools/image_files.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace mv::tools {

namespace {

bool EndsWith(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = text[text.size() - ending.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// The frame as tight rows of red, green, blue.
std::vector<uint8_t> RgbPixels(const FrameImage& frame)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(frame.Width()) * frame.Height() * 3);
    for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            rgb.push_back(row[3 * x + 2]);
            rgb.push_back(row[3 * x + 1]);
            rgb.push_back(row[3 * x]);
        }
    }
    return rgb;
}

bool WritePng(const std::vector<uint8_t>& rgb, int edge, const std::string& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(edge);
    image.height = static_cast<png_uint_32>(edge);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool WritePpm(const std::vector<uint8_t>& rgb, int edge, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", edge, edge) > 0;
    ok = ok && std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

} // namespace

bool FormatForPath(const std::string& path, ImageFormat& format)
{
    if (EndsWith(path, ".png")) {
        format = ImageFormat::Png;
        return true;
    }
    if (EndsWith(path, ".ppm")) {
        format = ImageFormat::Ppm;
        return true;
    }
    return false;
}

bool WriteImage(const FrameImage& frame, const std::string& path, ImageFormat format)
{
    const std::vector<uint8_t> rgb = RgbPixels(frame);
    return format == ImageFormat::Png ? WritePng(rgb, frame.Width(), path) : WritePpm(rgb, frame.Width(), path);
}

} // namespace mv::tools
