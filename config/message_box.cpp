/*
 * Computes a message box's layout from the measured text size and converts device lengths back to
 * design lengths.
 */
#include "config/message_box.h"

#include <algorithm>

namespace mv {

MessageBoxLayout LayOutMessageBox(int textWidth, int textHeight)
{
    MessageBoxLayout layout;
    const int width = std::max(std::max(textWidth, 0), kMessageMinTextWidth);
    const int height = std::max(textHeight, 0);
    layout.Text = { kMessageMargin, kMessageMargin, width, height };
    layout.ClientWidth = width + 2 * kMessageMargin;
    const int buttonTop = kMessageMargin + height + kMessageMargin;
    layout.Button
        = { layout.ClientWidth - kMessageMargin - kMessageButtonWidth, buttonTop, kMessageButtonWidth, kMessageButtonHeight };
    layout.ClientHeight = buttonTop + kMessageButtonHeight + kMessageMargin;
    return layout;
}

int DesignLengthFor(int devicePixels, DisplayScale scale)
{
    if (devicePixels <= 0) return 0;
    // Rounds up: at one and a half times the design Dpi, 100 device pixels give 67, since 66 would
    // cover only 99.
    return (devicePixels * kDesignDpi + scale.Dpi() - 1) / scale.Dpi();
}

} // namespace mv
