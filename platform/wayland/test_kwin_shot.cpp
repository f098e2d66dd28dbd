// A screenshot of one of KWin's outputs for the Wayland display tests, in its
// device pixels, taken through KWin's ScreenShot2 interface on the session
// bus (KWin lets any client use it when KWIN_SCREENSHOT_NO_PERMISSION_CHECKS
// is set). KWin writes the raw pixels into a pipe it is handed; this writes
// them out as a PPM file.
//
//   mv-test-kwin-shot OUTPUT FILE.ppm
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int Fail(const char* what, const sd_bus_error* error = nullptr)
{
    std::fprintf(stderr, "mv-test-kwin-shot: %s%s%s\n", what, error && error->message ? ": " : "",
        error && error->message ? error->message : "");
    return 1;
}

// The image's description: a dictionary of string to variant, of which the
// size, the row stride and the QImage format matter here.
bool ReadDescription(sd_bus_message* reply, uint32_t& width, uint32_t& height, uint32_t& stride, uint32_t& format)
{
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(reply, "s", &key) < 0) return false;
        uint32_t* target = std::strcmp(key, "width") == 0 ? &width
            : std::strcmp(key, "height") == 0             ? &height
            : std::strcmp(key, "stride") == 0             ? &stride
            : std::strcmp(key, "format") == 0             ? &format
                                                          : nullptr;
        if (target) {
            if (sd_bus_message_read(reply, "v", "u", target) < 0) return false;
        } else if (sd_bus_message_skip(reply, "v") < 0) {
            return false;
        }
        sd_bus_message_exit_container(reply);
    }
    return sd_bus_message_exit_container(reply) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mv-test-kwin-shot OUTPUT FILE.ppm\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return Fail("no session bus");
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return Fail("no pipe");

    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(
        bus, &call, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen");
    sd_bus_message_append(call, "s", argv[1]);
    sd_bus_message_append(call, "a{sv}", 1, "native-resolution", "b", 1);
    sd_bus_message_append(call, "h", pipe_fds[1]);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call(bus, call, 10 * 1000 * 1000, &error, &reply);
    sd_bus_message_unref(call);
    close(pipe_fds[1]); // KWin holds its own copy; the end of its writing ends the data
    if (r < 0) return Fail("CaptureScreen", &error);
    uint32_t width = 0, height = 0, stride = 0, format = 0;
    const bool described = ReadDescription(reply, width, height, stride, format);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    if (!described || width == 0 || height == 0 || stride < width * 4) return Fail("the answer describes no image");
    // QImage's 32-bit formats RGB32, ARGB32 and ARGB32_Premultiplied: one
    // native-endian 0xAARRGGBB word a pixel.
    if (format < 4 || format > 6) return Fail("the image comes in a format this does not read");

    std::vector<unsigned char> raw(static_cast<size_t>(stride) * height);
    size_t got = 0;
    while (got < raw.size()) {
        const ssize_t n = read(pipe_fds[0], raw.data() + got, raw.size() - got);
        if (n <= 0) return Fail("the image ended early");
        got += static_cast<size_t>(n);
    }
    close(pipe_fds[0]);

    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return Fail("cannot write the file");
    std::fprintf(out, "P6\n%u %u\n255\n", width, height);
    std::vector<unsigned char> row(width * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, raw.data() + static_cast<size_t>(y) * stride + x * 4, 4);
            row[x * 3] = static_cast<unsigned char>(pixel >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(pixel);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : Fail("cannot write the file");
}
