// Errors that the program raises carry the text the user is shown.
#pragma once

#include <stdexcept>
#include <string>

namespace mv {

// Every failure of the program is one of these: a message text meant for the
// user, shown by whoever catches it (a message box, or stderr at start-up).
class MvError : public std::runtime_error {
public:
    explicit MvError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// "'abc' is not a valid integer value": a number that did not convert.
MvError ConvertError(const std::string& text);

// "Unable to write to control.ini": the settings file could not be written.
MvError WriteError(const std::string& fileName);

// "List index out of bounds (7)": a list was read past its end.
MvError ListIndexError(long long index);

} // namespace mv
