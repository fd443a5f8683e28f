#include "text/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelvarin::text {

namespace {

constexpr int SignificantDigits = 15;

void DropTrailingZeros(std::string& digits) {
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
}

}  // namespace

std::string FormatGeneral(Extended value, char decimalSeparator) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }

    // Rounded to 15 significant digits: "d.dddddddddddddde±x".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", SignificantDigits - 1, value);
    const std::string scientific(buffer);
    const bool negative = scientific[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    const std::size_t ePos = scientific.find('e');
    std::string digits = scientific.substr(first, 1) + scientific.substr(first + 2, ePos - first - 2);
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    DropTrailingZeros(digits);

    std::string result = negative ? "-" : "";
    if (exponent >= -4 && exponent < SignificantDigits) {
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

}  // namespace kelvarin::text
