// Reading DPMS (see display_power.h).
#include "platform/x11/display_power.h"

#include <X11/extensions/dpms.h>

namespace mv::x11 {

// Three checks run in order, extension, capability and state, and the first to fail returns the
// empty reading.
DisplayPowerReading ReadDisplayPower(Display* display)
{
    int eventBase = 0, errorBase = 0;
    if (!DPMSQueryExtension(display, &eventBase, &errorBase) || !DPMSCapable(display)) return {};
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled)) return {};
    // Whether DPMS is enabled and which level it is at are reported side by side, neither altering
    // the other.
    DisplayPowerReading reading { true, enabled != False, DisplayPowerLevel::On };
    switch (level) {
    case DPMSModeStandby:
        reading.Level = DisplayPowerLevel::Standby;
        break;
    case DPMSModeSuspend:
        reading.Level = DisplayPowerLevel::Suspend;
        break;
    case DPMSModeOff:
        reading.Level = DisplayPowerLevel::Off;
        break;
    // DPMSModeOn and unnamed levels keep the On set above.
    default:
        break;
    }
    return reading;
}

} // namespace mv::x11
