// The saver's two password dialogs on X11.
#pragma once

#include "saver/password_change.h"

namespace mv::x11 {

// Asks for the password over the running saver and waits for the answer
// while the program's loop goes on (the saver keeps animating behind it).
// True when the password matched; false after a wrong one or Cancel.
bool AskForSaverPassword(PasswordStore& store);

// The "/a ID" dialog: sets, changes or removes the password, as a dialog
// transient for the window parent (none when 0). Returns the exit code.
int RunPasswordChangeDialog(PasswordStore& store, unsigned long parent);

} // namespace mv::x11
