// The program's one message loop, with a hook that sees every message the
// loop takes from the queue before it is dispatched (the full-screen saver's
// MessageFilter), and the mapping of those messages onto the saver's input.
#pragma once

#include "saver/mv_main.h"

#include <functional>
#include <windows.h>

namespace mv::win32 {

using MessageHook = std::function<void(const MSG&)>;

// Installs hook, or removes it when it is empty. The hook never consumes a
// message: each is dispatched afterwards as usual.
void SetMessageHook(MessageHook hook);

// Takes and dispatches messages until WM_QUIT and returns its exit code.
// Keyboard navigation (Tab, arrow keys, Enter, Esc) goes to dialogWindow and
// to any window registered with AddDialogWindow.
int RunMessageLoop();
void AddDialogWindow(HWND window);
void RemoveDialogWindow(HWND window);

// Handles the messages that are waiting and returns when there are none.
void ProcessMessages();

// What a queued message means to the saver. Mouse positions are taken from
// the message as unsigned 16-bit values relative to the receiving window,
// which lies at the screen origin.
InputEvent ClassifyMessage(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace mv::win32
