#pragma once

namespace kelvarin::text {

/// The character a number box receives in place of a rejected one; the box ignores it.
inline constexpr char32_t EscapeKey = 27;

/// The key filter of every number box: digits, backspace, comma, minus and full stop pass
/// unchanged, whatever the decimal separator in use; any other typed character becomes EscapeKey.
/// Single characters only: the conversion decides about repeated signs or separators.
char32_t FilterNumberKey(char32_t typed);

}  // namespace kelvarin::text
