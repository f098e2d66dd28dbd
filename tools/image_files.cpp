#include "tools/image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <unordered_map>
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
    if (EndsWith(path, ".gif")) {
        format = ImageFormat::Gif;
        return true;
    }
    return false;
}

bool WriteImage(const FrameImage& frame, const std::string& path, ImageFormat format)
{
    const std::vector<uint8_t> rgb = RgbPixels(frame);
    switch (format) {
    case ImageFormat::Png:
        return WritePng(rgb, frame.Width(), path);
    case ImageFormat::Ppm:
        return WritePpm(rgb, frame.Width(), path);
    case ImageFormat::Gif:
        break;
    }
    return false;
}

// --- animated GIF -----------------------------------------------------------

namespace {

// The frame's colours in the order they first appear, and each pixel's index
// among them. False when there are more than a GIF table holds.
bool IndexColours(const FrameImage& frame, std::vector<GifColorType>& table, std::vector<uint8_t>& indexes)
{
    std::unordered_map<uint32_t, uint8_t> known;
    table.clear();
    indexes.resize(static_cast<size_t>(frame.Width()) * frame.Height());
    size_t next = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            const uint8_t blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
            const uint32_t key = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
            auto [where, added] = known.try_emplace(key, static_cast<uint8_t>(table.size()));
            if (added) {
                if (table.size() == GifAnimation::kMaxColours) return false;
                table.push_back(GifColorType { red, green, blue });
            }
            indexes[next++] = where->second;
        }
    }
    return true;
}

// A GIF table holds a power of two of at least two entries; the rest are
// black and unused.
int TableSize(size_t colours)
{
    int size = 2;
    while (static_cast<size_t>(size) < colours) size *= 2;
    return size;
}

// giflib's own file opening creates files only their owner can read; through
// stdio the file gets the usual permissions.
int WriteToStdioFile(GifFileType* gif, const GifByteType* bytes, int length)
{
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), static_cast<std::FILE*>(gif->UserData)));
}

} // namespace

GifAnimation::~GifAnimation()
{
    if (m_file) Close();
}

bool GifAnimation::Open(const std::string& path, int edge)
{
    m_stream = std::fopen(path.c_str(), "wb");
    if (!m_stream) return false;
    int error = 0;
    m_file = EGifOpen(m_stream, WriteToStdioFile, &error);
    if (!m_file) {
        std::fclose(m_stream);
        m_stream = nullptr;
        return false;
    }
    m_edge = edge;
    EGifSetGifVersion(m_file, true);
    // No global table: each frame brings its own. Background index 0.
    if (EGifPutScreenDesc(m_file, edge, edge, 8, 0, nullptr) != GIF_OK || !WriteLoopExtension()) {
        Close();
        return false;
    }
    return true;
}

// The application block browsers read as "repeat forever".
bool GifAnimation::WriteLoopExtension()
{
    static const GifByteType kName[] = { 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0' };
    static const GifByteType kLoopForever[] = { 1, 0, 0 };
    return EGifPutExtensionLeader(m_file, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(m_file, sizeof kName, kName) == GIF_OK
        && EGifPutExtensionBlock(m_file, sizeof kLoopForever, kLoopForever) == GIF_OK
        && EGifPutExtensionTrailer(m_file) == GIF_OK;
}

GifAnimation::Result GifAnimation::AddFrame(const FrameImage& frame)
{
    if (!m_file || frame.Width() != m_edge || frame.Height() != m_edge) return Result::WriteFailed;
    std::vector<GifColorType> colours;
    if (!IndexColours(frame, colours, m_indexes)) return Result::TooManyColours;
    colours.resize(static_cast<size_t>(TableSize(colours.size())), GifColorType { 0, 0, 0 });

    GraphicsControlBlock timing { DISPOSE_DO_NOT, false, kFrameDelayCentiseconds, NO_TRANSPARENT_COLOR };
    GifByteType timingBytes[4];
    const size_t timingLength = EGifGCBToExtension(&timing, timingBytes);
    if (EGifPutExtension(m_file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(timingLength), timingBytes) != GIF_OK)
        return Result::WriteFailed;

    ColorMapObject* table = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    if (!table) return Result::WriteFailed;
    const bool described = EGifPutImageDesc(m_file, 0, 0, m_edge, m_edge, false, table) == GIF_OK;
    GifFreeMapObject(table);
    if (!described) return Result::WriteFailed;
    for (int y = 0; y < m_edge; ++y)
        if (EGifPutLine(m_file, m_indexes.data() + static_cast<size_t>(y) * m_edge, m_edge) != GIF_OK) return Result::WriteFailed;
    return Result::Ok;
}

bool GifAnimation::Close()
{
    if (!m_file) return false;
    int error = 0;
    bool ok = EGifCloseFile(m_file, &error) == GIF_OK;
    ok = std::fclose(m_stream) == 0 && ok;
    m_file = nullptr;
    m_stream = nullptr;
    return ok;
}

} // namespace mv::tools
