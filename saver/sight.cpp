// Whether a window's drawing can be seen (see sight.h).
#include "saver/sight.h"

namespace mv {

bool DisplayIsDark(const DisplayPowerReading& reading)
{
    return reading.Available && reading.Enabled && reading.Level != DisplayPowerLevel::On;
}

} // namespace mv
