// A build without the tools draws no icon files: the windows then carry
// their class and title, and no icon.
#include "platform/x11/window_icons.h"

namespace mv::x11 {

const WindowIcon kWindowIcons[] = { { 0, nullptr } };
const size_t kWindowIconCount = 0;

} // namespace mv::x11
