// Whether what a window draws can be seen at all. A frame nobody can see is
// not worth its cost: while the display is powered off, or the window is
// fully covered or iconified, ticks draw nothing, and the first tick after
// the window can be seen again draws as before.
#pragma once

#include <cstdint>

namespace mv {

// The display's power as a host reads it (DPMS on X11).
enum class DisplayPowerLevel { On, Standby, Suspend, Off };

struct DisplayPowerReading {
    bool Available = false; // the host can tell at all
    bool Enabled = false; // power saving is switched on
    DisplayPowerLevel Level = DisplayPowerLevel::On;
};

// Dark in every saving level: standby and suspend blank the monitor as off
// does. Without a reading, or with power saving off, the display is lit.
bool DisplayIsDark(const DisplayPowerReading& reading);

class Sight {
public:
    void SetDisplayDark(bool dark) { m_displayDark = dark; }
    void SetFullyCovered(bool covered) { m_fullyCovered = covered; }
    void SetIconified(bool iconified) { m_iconified = iconified; }
    bool Seen() const { return !m_displayDark && !m_fullyCovered && !m_iconified; }

private:
    bool m_displayDark = false;
    bool m_fullyCovered = false;
    bool m_iconified = false;
};

// The display's power is read on the first tick and then every this many
// ticks: once a second at the saver's 40 ms.
constexpr int kTicksBetweenPowerReadings = 25;

} // namespace mv
