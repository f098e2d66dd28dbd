// The saver's two password dialogs on X11.
#pragma once

#include "saver/guess_pause.h"
#include "saver/password_change.h"

namespace mv::x11 {

// Asks for the password over the running saver and waits for the answer
// while the program's loop goes on (the saver keeps animating behind it).
// True when the password matched; false after a wrong one or Cancel. pause
// is the saver's pause after wrong passwords, kept across prompts.
bool AskForSaverPassword(PasswordStore& store, GuessPause& pause);

// The "/a ID" dialog: sets, changes or removes the password, as a dialog
// transient for the window parent (none when 0). Returns the exit code.
int RunPasswordChangeDialog(PasswordStore& store, unsigned long parent);

} // namespace mv::x11
