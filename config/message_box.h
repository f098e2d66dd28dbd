// The message box a host builds from its toolkit's parts (X11; Windows has
// its own): the text above an OK button, laid out for 96 dpi like the
// configuration window and scaled with it.
#pragma once

#include "common/display_scale.h"

namespace mv {

struct DesignRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const DesignRect&) const = default;
};

struct MessageBoxLayout {
    int ClientWidth = 0;
    int ClientHeight = 0;
    DesignRect Text;
    DesignRect Button;

    bool operator==(const MessageBoxLayout&) const = default;
};

constexpr int kMessageTextPixels = 14; // the text's and the button's font, in design pixels
constexpr int kMessageMargin = 16;
constexpr int kMessageMinTextWidth = 200;
constexpr int kMessageButtonWidth = 88;
constexpr int kMessageButtonHeight = 26;

// For text of textWidth x textHeight design pixels: the text in the top left
// within the margin, never narrower than kMessageMinTextWidth, and the button
// under it at the right.
MessageBoxLayout LayOutMessageBox(int textWidth, int textHeight);

// A length measured in device pixels as design pixels, rounded up, so that
// text measured at the scaled font still fits once its box is scaled back.
int DesignLengthFor(int devicePixels, DisplayScale scale);

} // namespace mv
