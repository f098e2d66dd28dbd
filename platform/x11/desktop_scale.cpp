#include "platform/x11/desktop_scale.h"

#include <X11/Xresource.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace mv::x11 {

namespace {

// The desktop's font resolution, as desktops publish it for every program
// in the resource database of the root window.
std::optional<std::string> XftDpi(Display* display)
{
    const char* resources = display ? XResourceManagerString(display) : nullptr;
    if (!resources) return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return std::nullopt;
    char* type = nullptr;
    XrmValue value {};
    std::optional<std::string> dpi;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) dpi = std::string(value.addr);
    XrmDestroyDatabase(database);
    return dpi;
}

} // namespace

DisplayScale DesktopScale(Display* display)
{
    const char* environment = std::getenv("MIRVANE_SCALE");
    const std::optional<std::string> dpi = XftDpi(display);
    return ScaleForX11(environment ? std::optional<std::string_view>(environment) : std::nullopt,
        dpi ? std::optional<std::string_view>(*dpi) : std::nullopt);
}

} // namespace mv::x11
