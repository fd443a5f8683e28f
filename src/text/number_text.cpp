#include "text/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/errors.h"

namespace kelvarin::text {

namespace {

constexpr int SignificantDigits = 15;
// Enough for any 64-bit significand to come back from its text.
constexpr int MostExactDigits = 21;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void DropTrailingZeros(std::string& digits) {
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
}

/// The number rewritten in the C library's notation ("-12.5e3"), or nothing when the text is not
/// a decimal number. Checked here rather than left to strtold, which would also take hexadecimal,
/// NAN, INF and the full stop whatever separator is in use.
std::optional<std::string> CanonicalFloatText(std::string_view text, char decimalSeparator) {
    text = TrimBlanks(text);
    std::string canonical;
    std::size_t at = 0;
    auto takeSign = [&] {
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            canonical += text[at++];
        }
    };
    auto takeDigits = [&] {
        const std::size_t first = at;
        while (at < text.size() && IsDigit(text[at])) {
            canonical += text[at++];
        }
        return at - first;
    };

    takeSign();
    std::size_t mantissaDigits = takeDigits();
    if (at < text.size() && text[at] == decimalSeparator) {
        canonical += '.';
        ++at;
        mantissaDigits += takeDigits();
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        canonical += 'e';
        ++at;
        takeSign();
        if (takeDigits() == 0) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return canonical;
}

/// The general format's text with the given number of significant digits, which may go past the
/// 15 that FormatGeneral shows: fixed notation for exponents from -4 to below `fixedBelow`
/// (decided on the rounded value), exponent notation otherwise.
std::string FormatWithDigits(Extended value, char decimalSeparator, int significantDigits,
                             int fixedBelow = SignificantDigits) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }

    // Rounded to the significant digits: "d.dddddddddddddde±x" for 15. Only the digits and the
    // exponent are taken from it, so the decimal point of whatever C locale is in force does not
    // matter.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", significantDigits - 1, value);
    const std::string_view scientific(buffer);
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, ePos)) {
        if (IsDigit(c)) {
            digits += c;
        }
    }
    const int exponent = std::atoi(buffer + ePos + 1);
    DropTrailingZeros(digits);

    std::string result = value < 0 ? "-" : "";
    if (exponent >= -4 && exponent < fixedBelow) {
        if (exponent < 0) {
            result += '0';
            result += decimalSeparator;
            result.append(static_cast<std::size_t>(-exponent - 1), '0');
            result += digits;
        } else {
            const auto integerDigits = static_cast<std::size_t>(exponent + 1);
            if (digits.size() <= integerDigits) {
                result += digits;
                result.append(integerDigits - digits.size(), '0');
            } else {
                result += digits.substr(0, integerDigits);
                result += decimalSeparator;
                result += digits.substr(integerDigits);
            }
        }
        return result;
    }
    result += digits.substr(0, 1);
    if (digits.size() > 1) {
        result += decimalSeparator;
        result += digits.substr(1);
    }
    result += 'E';
    result += std::to_string(exponent);
    return result;
}

}  // namespace

std::string FormatGeneral(Extended value, char decimalSeparator) {
    return FormatGeneral(value, decimalSeparator, SignificantDigits);
}

std::string FormatGeneral(Extended value, char decimalSeparator, int significantDigits) {
    return FormatWithDigits(value, decimalSeparator,
                            std::clamp(significantDigits, 1, SignificantDigits));
}

std::string FormatShortened(Extended value, char decimalSeparator, int significantDigits) {
    const int digits = std::clamp(significantDigits, 1, SignificantDigits);
    return FormatWithDigits(value, decimalSeparator, digits, digits);
}

std::string FormatExact(Extended value, char decimalSeparator) {
    if (value == 0 && std::signbit(value)) {
        return "-0";
    }
    if (!std::isfinite(value)) {
        return FormatWithDigits(value, decimalSeparator, SignificantDigits);
    }
    std::string text;
    for (int digits = SignificantDigits; digits <= MostExactDigits; ++digits) {
        text = FormatWithDigits(value, decimalSeparator, digits);
        try {
            if (SameBits(ParseFloat(text, decimalSeparator), value)) {
                return text;
            }
        } catch (const ConversionError&) {
            // Rounded up past the largest finite value: more digits come back below it.
        }
    }
    return text;  // 21 digits always read back; not reached
}

Extended ParseFloat(const std::string& text, char decimalSeparator) {
    const auto invalid = [&] {
        return ConversionError("'" + text + "' is not a valid floating point value");
    };
    const std::optional<std::string> canonical = CanonicalFloatText(text, decimalSeparator);
    if (!canonical) {
        throw invalid();
    }
    // strtold reads straight into extended precision, never through double; the C locale makes
    // it read the full stop that the canonical text carries, whatever the program's locale.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Reading a huge or tiny value raises floating-point flags; they are not the caller's.
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    char* end = nullptr;
    const Extended value = ::strtold_l(canonical->c_str(), &end, cLocale);
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    // Too large a value would put an infinity into a parameter. Too small a one passes as 0 or
    // as its nearest denormal, as underflow does in the arithmetic.
    if (end != canonical->c_str() + canonical->size() || std::isinf(value)) {
        throw invalid();
    }
    return value;
}

int ParseInteger(const std::string& text) {
    const auto invalid = [&] {
        return ConversionError("'" + text + "' is not a valid integer value");
    };
    std::string_view rest = TrimBlanks(text);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        throw invalid();
    }
    // The magnitude is capped at 2^31, the largest a negative value may have.
    constexpr long long Limit = 2147483648LL;
    long long magnitude = 0;
    for (const char c : rest) {
        if (!IsDigit(c)) {
            throw invalid();
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > Limit) {
            throw invalid();
        }
    }
    if (!negative && magnitude == Limit) {
        throw invalid();
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace kelvarin::text
