// The generated layer-shell header for C++: the protocol names one argument
// "namespace", a C++ keyword, so it is renamed while the header is read (its
// own includes come first, untouched).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wayland-client.h>

#define namespace layer_namespace
#include "layer-shell-client.h"
#undef namespace
