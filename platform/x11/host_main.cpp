// FIXME: the start-up sequence with every mode replaces this.
#include "platform/x11/config_window.h"

int main() { return mv::x11::RunConfigurationWindow(); }
