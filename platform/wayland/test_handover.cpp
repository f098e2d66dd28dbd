// Starts a program on a connection made for it, as a locker hands one to
// its per-output child: the connected socket in WAYLAND_SOCKET, no
// WAYLAND_DISPLAY to fall back on.
//
//   mv-test-wayland-handover PROGRAM [ARGUMENT]...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (argc < 2 || !runtime || !name) {
        std::fprintf(stderr, "usage: WAYLAND_DISPLAY=... mv-test-wayland-handover PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    const std::string path = std::string(runtime) + "/" + name;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return 2;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0); // inherited by the program
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("mv-test-wayland-handover: connect");
        return 1;
    }
    setenv("WAYLAND_SOCKET", std::to_string(fd).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    execvp(argv[1], argv + 1);
    std::perror("mv-test-wayland-handover: exec");
    return 127;
}
