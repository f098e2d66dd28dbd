// Text-to-integer conversion with the rules the settings file and preset
// texts were always read with.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mv {

enum class HexPrefix {
    DollarOnly, // "$1F" after leading spaces
    DollarOrZeroX, // also "0x1F" / "0X1F" at the very start
};

// Leading spaces, then an optional sign and decimal digits, or "$" and hex
// digits (either case), and nothing after them. Decimal values outside the
// signed 32-bit range fail; hex values wrap into it as 32-bit patterns.
std::optional<int32_t> ParseInteger(std::string_view text, HexPrefix hex = HexPrefix::DollarOnly);

// ParseInteger that raises "'text' is not a valid integer value" on failure.
int32_t StrToInt(std::string_view text, HexPrefix hex = HexPrefix::DollarOrZeroX);

} // namespace mv
