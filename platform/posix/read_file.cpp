// Reading a settings or password file on POSIX systems without ever blocking:
// the file is opened non-blocking, so a FIFO with no writer or a device
// cannot hold the program in open() or read(), and anything but a regular
// file is refused before a byte is read.
#include "presets/ini_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

FileContents ReadRegularFile(const std::filesystem::path& path, size_t maxBytes)
{
    FileContents contents;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        // A path through something that is no folder names no file either.
        contents.status = errno == ENOENT || errno == ENOTDIR ? FileContents::Result::Missing : FileContents::Result::Unreadable;
        return contents;
    }
    struct stat status { };
    if (::fstat(file.Get(), &status) != 0) {
        contents.status = FileContents::Result::Unreadable;
        return contents;
    }
    if (!S_ISREG(status.st_mode)) {
        contents.status = FileContents::Result::NotRegular;
        return contents;
    }
    // The size may change while it is read; the bound holds for what is read.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            contents.status = FileContents::Result::Unreadable;
            contents.text.clear();
            return contents;
        }
        if (got == 0) break;
        if (contents.text.size() + static_cast<size_t>(got) > maxBytes) {
            contents.status = FileContents::Result::TooLarge;
            contents.text.clear();
            return contents;
        }
        contents.text.append(buffer, static_cast<size_t>(got));
    }
    contents.status = FileContents::Result::Read;
    return contents;
}

// Linux desktops have written UTF-8 all along: there is no older encoding to
// convert from.
std::string LegacyTextAsUtf8(std::string_view text)
{
    return std::string(text);
}

} // namespace mv
