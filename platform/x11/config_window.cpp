// FIXME: the configuration window proper replaces this plain message.
#include "platform/x11/config_window.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

namespace mv::x11 {

int RunConfigurationWindow()
{
    fl_message_title("Mirvane");
    fl_message("Mirvane has no configuration window yet.");
    return 0;
}

} // namespace mv::x11
