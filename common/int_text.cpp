/*
 * Turns text into 32-bit integers and builds the program's error messages. ParseInteger picks the
 * hex or the decimal reader by the prefix, and both give nullopt at the first character that does
 * not fit. StrToInt wraps it and throws what ConvertError builds; the three error functions only
 * return the exception, so the caller has to throw it.
 */
#include "common/int_text.h"

#include "common/mv_error.h"

#include <string>

namespace mv {

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits only; at most eight significant ones fit a 32-bit pattern.
std::optional<int32_t> ParseHexDigits(std::string_view digits)
{
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        int d = HexDigitValue(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(d);
        // Checked after each digit, so value cannot overflow 64 bits however long the text is;
        // leading zeros do no harm.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> ParseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound is one above INT32_MAX so that -2147483648 can pass; without the minus sign
        // the same digits fail at the check after the loop.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

std::optional<int32_t> ParseInteger(std::string_view text, HexPrefix hex)
{
    // Tested before spaces are skipped, so " 0x1F" falls through to ParseDecimal and fails at the
    // x.
    if (hex == HexPrefix::DollarOrZeroX && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHexDigits(text.substr(2));
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    if (text.front() == '$') return ParseHexDigits(text.substr(1));
    return ParseDecimal(text);
}

int32_t StrToInt(std::string_view text, HexPrefix hex)
{
    if (auto value = ParseInteger(text, hex)) return *value;
    throw ConvertError(std::string(text));
}

MvError ConvertError(const std::string& text)
{
    return MvError("'" + text + "' is not a valid integer value");
}

MvError WriteError(const std::string& fileName)
{
    return MvError("Unable to write to " + fileName);
}

MvError ListIndexError(long long index)
{
    return MvError("List index out of bounds (" + std::to_string(index) + ")");
}

} // namespace mv
