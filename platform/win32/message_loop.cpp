/*
 * Takes messages from the thread's queue and leads them through Handle: the hook sees a message
 * first, then the registered dialog windows may claim it as a navigation key, and what is left is
 * translated and dispatched. RunMessageLoop and ProcessMessages share that path, the hook and the
 * window list, so a message is treated alike whichever of them takes it. ClassifyMessage uses none
 * of that state.
 */
#include "platform/win32/message_loop.h"

#include <algorithm>
#include <vector>

namespace mv::win32 {

namespace {

MessageHook& Hook()
{
    static MessageHook hook;
    return hook;
}

std::vector<HWND>& DialogWindows()
{
    static std::vector<HWND> windows;
    return windows;
}

bool IsDialogKey(MSG& message)
{
    // IsWindow skips a listed window that has been destroyed. IsDialogMessageW dispatches what it
    // accepts, so after true the caller must not dispatch the message again.
    for (HWND window : DialogWindows())
        if (IsWindow(window) && (message.hwnd == window || IsChild(window, message.hwnd)) && IsDialogMessageW(window, &message))
            return true;
    return false;
}

void Handle(MSG& message)
{
    if (MessageHook& hook = Hook()) {
        const MessageHook current = hook; // the hook may remove itself
        current(message);
    }
    if (IsDialogKey(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

void SetMessageHook(MessageHook hook)
{
    Hook() = std::move(hook);
}

void AddDialogWindow(HWND window)
{
    DialogWindows().push_back(window);
}

void RemoveDialogWindow(HWND window)
{
    auto& windows = DialogWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

int RunMessageLoop()
{
    MSG message {};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 for an error; testing for nonzero alone would
        // loop on errors.
        if (got == 0 || got == -1) break;
        Handle(message);
    }
    return static_cast<int>(message.wParam);
}

void ProcessMessages()
{
    MSG message {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the loop that owns it
            return;
        }
        Handle(message);
    }
}

InputEvent ClassifyMessage(UINT message, WPARAM, LPARAM lParam)
{
    InputEvent event;
    switch (message) {
    case WM_MOUSEMOVE:
        event.Kind = InputKind::PointerMove;
        event.X = static_cast<int32_t>(LOWORD(lParam));
        event.Y = static_cast<int32_t>(HIWORD(lParam));
        break;
    case WM_KEYDOWN:
        event.Kind = InputKind::KeyDown;
        break;
    case WM_SYSKEYDOWN: // Alt, keys held with Alt, and F10
        event.Kind = InputKind::SystemKey;
        break;
    case WM_LBUTTONDOWN:
        event.Kind = InputKind::LeftClick;
        break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
        event.Kind = InputKind::OtherButton;
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        event.Kind = InputKind::Activation;
        break;
    default:
        // Other messages keep the kind a new InputEvent starts with.
        break;
    }
    return event;
}

} // namespace mv::win32
