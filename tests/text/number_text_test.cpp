/*
 * Checks the conversions between extended values and text in both directions, once with a full
 * stop and once with a comma as the separator. The tables hold texts written with a full stop and
 * swap in the separator under test, while the random sweeps format a value, parse the text and
 * compare texts, error bounds or bits. Rejected input is judged by the exact message of the
 * ConversionError. The integer parser takes no separator and has plain tests of its own. The
 * locale test changes the C library's process-wide locale, which its guard object sets back to
 * "C".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "support/test_support.h"
#include "text/number_text.h"

namespace kelvarin::text {
namespace {

/// 10^n correctly rounded, by the program's own conversion, so every machine draws the same
/// test values (the C library's pow may differ in its last bits).
Extended TenTo(int n) {
    // The text is built without regard to the separator under test, so the full stop is passed
    // explicitly: TenTo(-5) parses "1E-5". An exponent beyond the extended range, such as 5000,
    // makes ParseFloat throw instead of giving infinity.
    return ParseFloat("1E" + std::to_string(n), '.');
}

/// The tables write numbers with a full stop; each test puts in the separator under test.
std::string WithSeparator(std::string text, char separator) {
    // The text is taken by value, so the table entry stays as it was. Every stop is replaced:
    // "1.2.3" becomes "1,2,3" under a comma and still holds two separators.
    for (char& c : text) {
        if (c == '.') {
            c = separator;
        }
    }
    return text;
}

// Works for just the two separators the suite runs with; any character but a full stop gives a
// full stop.
char OtherSeparator(char separator) {
    return separator == '.' ? ',' : '.';
}

// The text goes in untrimmed, so a comparison with this also proves that the parser reports blanks
// as they were typed: " - " gives "' - ' is not a valid floating point value".
std::string FloatMessage(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

/// The message of the ConversionError the call throws, or a note that it threw none.
template <typename Call>
std::string ConversionMessage(Call call) {
    // Any other exception type passes through and fails the test. The note for no exception equals
    // no expected message, so a text accepted by mistake shows up as two unequal strings.
    try {
        call();
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "(no ConversionError)";
}

// Each TEST_P on this fixture runs once per separator, so expected texts must go through
// WithSeparator before they are compared.
class NumberTextTest : public ::testing::TestWithParam<char> {
  protected:
    char separator() const { return GetParam(); }
};

// The instances are named in words because GoogleTest allows only letters, digits and underscores
// in a parameter name, which rules out the separator character itself.
INSTANTIATE_TEST_SUITE_P(BothSeparators, NumberTextTest, ::testing::Values('.', ','),
                         [](const auto& info) {
                             return std::string(info.param == '.' ? "FullStop" : "Comma");
                         });

// The text is written with a full stop. The tables for the general and the exact format share this
// type.
struct FormatCase {
    Extended value;
    const char* text;
};

// Up to fifteen significant digits are shown, without trailing zeros and without the sign of minus
// zero. 1.00000000000005 has exactly fifteen and keeps them; 1.000000000000004 would need sixteen
// and becomes "1". 999999999999999.9 rounds to 10^15 first and therefore takes the exponent form.
TEST_P(NumberTextTest, FormatGeneralFollowsTheGeneralFormat) {
    const std::vector<FormatCase> cases = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.0L, "1"},
        {-1.0L, "-1"},
        {0.5L, "0.5"},
        {0.1L, "0.1"},
        {0.001L, "0.001"},
        {-273.15L, "-273.15"},
        {1.0L / 3.0L, "0.333333333333333"},
        {2.0L / 3.0L, "0.666666666666667"},
        {123456.789L, "123456.789"},
        {12345678901234.5L, "12345678901234.5"},
        {123456789012345.6L, "123456789012346"},
        {1.00000000000005L, "1.00000000000005"},
        {1.000000000000004L, "1"},
        // Fixed notation from 0.0001 up to below 10^15, decided on the rounded value.
        {0.0001L, "0.0001"},
        {0.00012345L, "0.00012345"},
        {-0.0001L, "-0.0001"},
        {0.00009999999999999999L, "0.0001"},
        {0.00001L, "1E-5"},
        {0.000099999L, "9.9999E-5"},
        {-2.5e-7L, "-2.5E-7"},
        {1e14L, "100000000000000"},
        {999999999999999.0L, "999999999999999"},
        {999999999999999.9L, "1E15"},
        {1e15L, "1E15"},
        {-1e15L, "-1E15"},
        {1e20L, "1E20"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {1.5e300L, "1.5E300"},
        {1e-300L, "1E-300"},
        {std::numeric_limits<Extended>::max(), "1.18973149535723E4932"},
        {std::numeric_limits<Extended>::denorm_min(), "3.64519953188247E-4951"},
    };
    for (const FormatCase& c : cases) {
        // The value is narrowed to double for the failure message alone, so the extremes of the
        // extended range are not readable there; the expected text tells the cases apart.
        EXPECT_EQ(FormatGeneral(c.value, separator()), WithSeparator(c.text, separator()))
            << "value " << static_cast<double>(c.value);
    }
}

TEST_P(NumberTextTest, FormatGeneralWithFewerDigitsRoundsOnlyTheDigits) {
    struct DigitsCase {
        Extended value;
        int digits;
        const char* text;
    };
    const std::vector<DigitsCase> cases = {
        {2.19283746e-6L, 3, "2.19E-6"},
        {-2.19583746e-6L, 3, "-2.2E-6"},
        {0.00219283L, 3, "0.00219"},
        {0.000099996L, 3, "0.0001"},  // the rounded value decides the form
        {1661.23L, 4, "1661"},
        {1661.23L, 3, "1660"},
        {9.996L, 3, "10"},
        {-6.1e-18L, 3, "-6.1E-18"},
        {12.5L, 1, "10"},  // halfway, to even; the form stays fixed below 10^15
        {0.0L, 3, "0"},
        {1.0L / 3.0L, 15, "0.333333333333333"},
        {1.0L / 3.0L, 40, "0.333333333333333"},  // never more than 15
        {1.0L / 3.0L, 0, "0.3"},                 // never fewer than one
    };
    for (const DigitsCase& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, separator(), c.digits), WithSeparator(c.text, separator()))
            << "value " << static_cast<double>(c.value) << " digits " << c.digits;
    }
    EXPECT_EQ(FormatGeneral(std::numeric_limits<Extended>::quiet_NaN(), separator(), 3), "NAN");
}

TEST_P(NumberTextTest, FormatShortenedKeepsSignAndExponentWithFewerDigits) {
    struct DigitsCase {
        Extended value;
        int digits;
        const char* text;
    };
    // This value has fourteen significant digits, which is why the rows for 15 and 14 digits
    // expect the same text and the cut first shows at 12.
    const Extended x = -1.5772673621115e-5L;
    const std::vector<DigitsCase> cases = {
        {x, 15, "-1.5772673621115E-5"},
        {x, 14, "-1.5772673621115E-5"},
        {x, 12, "-1.57726736211E-5"},
        {x, 5, "-1.5773E-5"},
        {x, 2, "-1.6E-5"},
        {x, 1, "-2E-5"},
        {-0.0187654321987654L, 4, "-0.01877"},
        {0.0L, 1, "0"},
        {-0.0L, 3, "0"},
        {-5.0L, 1, "-5"},
        // Fixed up to below 10^digits, decided on the rounded value; never a digit not kept.
        {99.94L, 3, "99.9"},
        {999.4L, 3, "999"},
        {999.5L, 3, "1E3"},
        {1000.0L, 3, "1E3"},
        {1000.0L, 4, "1000"},
        {9999.4L, 4, "9999"},
        {10000.0L, 4, "1E4"},
        {123456.0L, 3, "1.23E5"},
        {-123456.0L, 6, "-123456"},
        {-123456.0L, 5, "-1.2346E5"},
        {12.5L, 1, "1E1"},  // halfway, to even
        {17.0L, 1, "2E1"},
        {123456789012345.6L, 14, "1.2345678901235E14"},
        // Fixed from 0.0001, as the general format.
        {0.0001L, 2, "0.0001"},
        {0.00012345L, 3, "0.000123"},
        {0.000099L, 2, "9.9E-5"},
        {0.000099996L, 3, "0.0001"},
        {0.000099996L, 5, "9.9996E-5"},
        {1e300L, 1, "1E300"},
        {1.0L / 3.0L, 40, "0.333333333333333"},  // never more than 15
        {1.0L / 3.0L, 0, "0.3"},                 // never fewer than one
        {1.0L / 3.0L, -3, "0.3"},
    };
    for (const DigitsCase& c : cases) {
        EXPECT_EQ(FormatShortened(c.value, separator(), c.digits),
                  WithSeparator(c.text, separator()))
            << "value " << static_cast<double>(c.value) << " digits " << c.digits;
    }
    EXPECT_EQ(FormatShortened(std::numeric_limits<Extended>::quiet_NaN(), separator(), 2), "NAN");
    EXPECT_EQ(FormatShortened(-std::numeric_limits<Extended>::infinity(), separator(), 1), "-INF");
}

// Tries each digit count from 1 to 15 on every value and checks three things: the error after
// reading back, the sign, and the number of digits shown. The fixed seed makes a failure
// repeatable.
TEST_P(NumberTextTest, FormatShortenedReadsBackWithinHalfItsLastDigit) {
    std::mt19937_64 random(32);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int n = 0; n < 2000; ++n) {
        const Extended value = mantissa(random) * TenTo(exponent(random));
        // Zero says nothing about a relative error, and its only digit would be stripped as a
        // leading zero by the count below.
        if (value == 0) {
            continue;
        }
        // With fifteen digits both formats switch to the exponent form at 10^15, so their texts
        // must be identical.
        ASSERT_EQ(FormatShortened(value, separator(), 15), FormatGeneral(value, separator()));
        for (int digits = 1; digits <= 15; ++digits) {
            const std::string text = FormatShortened(value, separator(), digits);
            const Extended back = ParseFloat(text, separator());
            // Half a unit of the last kept digit is at most this share of the value, because the
            // leading digit is at least 1. For 1.234 with two digits, "1.2" is off by 0.034 and
            // the bound is 0.5 * 0.1 * 1.234 = 0.0617.
            const Extended bound = 0.5L * TenTo(1 - digits) * std::fabs(value);
            // The tiny factor leaves room for the rounding in TenTo, in the products and in the
            // parse, which could push a near tie just over the bound.
            ASSERT_LE(std::fabs(back - value), bound * (1 + 1e-15L))
                << text << " for " << FormatGeneral(value, separator()) << " digits " << digits;
            // At least one nonzero digit is kept, so rounding can never reach zero and lose the
            // sign.
            ASSERT_EQ(std::signbit(back), std::signbit(value)) << text;
            // Never more digits shown than kept: 123456 with three is 1.23E5, not 123000.
            std::string shown = text.substr(0, text.find('E'));
            // Dropping sign and separator and then the leading zeros leaves the significant
            // digits: "-0.01877" becomes "001877" and then "1877", four digits. Trailing zeros
            // stay and count, so "123000" for three digits would fail.
            std::erase_if(shown, [](char c) { return c < '0' || c > '9'; });
            // The search gives npos when nothing but zeros is left; the minimum turns that into
            // the length of the string.
            shown.erase(0, std::min(shown.find_first_not_of('0'), shown.size()));
            ASSERT_LE(static_cast<int>(shown.size()), digits) << text;
        }
    }
}

// These names go one way only: ParseFloat refuses NAN, INF and -INF, as the table of rejected
// texts shows.
TEST_P(NumberTextTest, FormatGeneralNamesNotANumberAndInfinities) {
    EXPECT_EQ(FormatGeneral(std::numeric_limits<Extended>::quiet_NaN(), separator()), "NAN");
    EXPECT_EQ(FormatGeneral(std::numeric_limits<Extended>::infinity(), separator()), "INF");
    EXPECT_EQ(FormatGeneral(-std::numeric_limits<Extended>::infinity(), separator()), "-INF");
}

struct ParseCase {
    const char* text;
    Extended value;
};

// The expected values are extended literals compared bit by bit, so a parser that went through
// double would fail on "0.1". The long text beginning 1.0000 is 1 + 2^-63, the next extended value
// after 1. Values too small pass as a denormal or zero, while values too large are refused in the
// next table.
TEST_P(NumberTextTest, ParseFloatReadsNumbersInFullExtendedPrecision) {
    const std::vector<ParseCase> cases = {
        {"0.5", 0.5L},
        {"-0.5", -0.5L},
        {"+2", 2.0L},
        {"00012", 12.0L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {"-.25", -0.25L},
        {"  1.25  ", 1.25L},
        {"\t3\t", 3.0L},
        {"1E-5", 1e-5L},
        {"1e5", 1e5L},
        {"-2.5E-7", -2.5e-7L},
        {"1.5E+3", 1500.0L},
        {"0.001", 0.001L},
        // Nearest extended values, not the nearest doubles widened.
        {"0.1", 0.1L},
        {"-273.15", -273.15L},
        {"123456789012345678", 123456789012345678.0L},
        {"1.00000000000000000010842021724855", 1.0L + 0x1p-63L},
        {"1.18973149535723E4932", 1.18973149535723e4932L},
        // Underflow passes: to the nearest denormal, or to 0.
        {"1E-4940", 1e-4940L},
        {"1E-5000", 0.0L},
        {"0E999999", 0.0L},
    };
    for (const ParseCase& c : cases) {
        const std::string text = WithSeparator(c.text, separator());
        EXPECT_TRUE(SameBits(ParseFloat(text, separator()), c.value)) << "text '" << text << "'";
    }
    // The sign of zero is checked apart because FormatExact relies on it: it writes minus zero as
    // "-0" and must get the same bits back.
    EXPECT_TRUE(std::signbit(ParseFloat("-0", separator())));
}

// Spaces and tabs around a number are accepted, but a line feed is not, nor is any blank inside.
// Too large an exponent is refused with the same message as malformed text. That message must
// quote the text after the separator was swapped in.
TEST_P(NumberTextTest, ParseFloatRejectsWhatIsNotANumberWithTheTextAsTyped) {
    const std::vector<std::string> rejected = {
        "",         " ",
        "-",        "+",
        ".",        "-.",
        " - ",      "1.2.3",
        "1..2",     "..5",  // two separators
        "E5",       "1E",
        "1E+",      "1E5.5",
        "1E 5",     "1d5",
        "1 2",      "--1",
        "+-1",      "1-",
        "1+1",      "NAN",
        "nan",      "INF",
        "-INF",     "inf",
        "Infinity", "0x1p3",
        "0x10",     "1E5000",
        "-1E5000",  "1E99999999999999999999",  // beyond the largest extended
        "abc",      "1a",
        "\xD9\xA1",  // an Arabic-Indic digit one
        "1\n",      "\n1",
    };
    for (const std::string& table : rejected) {
        const std::string text = WithSeparator(table, separator());
        EXPECT_EQ(ConversionMessage([&] { ParseFloat(text, separator()); }), FloatMessage(text));
    }
}

// The other separator is not skipped as digit grouping: with a full stop in use, "0,5" is an error
// and neither 5 nor 0.5. Each text in the list holds a stop, so each one becomes foreign.
TEST_P(NumberTextTest, ParseFloatRejectsTheSeparatorNotInUse) {
    const char other = OtherSeparator(separator());
    for (const std::string table : {"0.5", "-0.5", ".5", "5.", "1.5E3"}) {
        std::string text = table;
        for (char& c : text) {
            if (c == '.') {
                c = other;
            }
        }
        EXPECT_EQ(ConversionMessage([&] { ParseFloat(text, separator()); }), FloatMessage(text));
    }
}

TEST_P(NumberTextTest, ParseFloatLeavesTheFloatingPointFlagsAsTheyWere) {
    // Earlier arithmetic may have raised flags, so they are cleared first. The two calls then
    // cover both ways out of the function, a normal return after underflow and an exception after
    // overflow.
    std::feclearexcept(FE_ALL_EXCEPT);
    ParseFloat("1E-5000", separator());
    EXPECT_THROW(ParseFloat("1E5000", separator()), ConversionError);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST_P(NumberTextTest, TextShownReadsBackToTheSameText) {
    // Whatever a box shows must commit unchanged: formatting the value read back gives the text
    // again, and the value is within the 15 digits shown.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int n = 0; n < 2000; ++n) {
        // The drawn mantissa has at most the 53 significant bits of a double; the extended product
        // and the division by 3 bring in the lower bits as well.
        const Extended value =
            static_cast<Extended>(mantissa(random)) * TenTo(exponent(random)) / 3.0L;
        const std::string shown = FormatGeneral(value, separator());
        const Extended readBack = ParseFloat(shown, separator());
        // Texts are compared and not bits, since fifteen digits cannot carry all 64 bits of the
        // significand. The error bound below is half a unit of the fifteenth digit for a leading
        // 1, which is 5e-15 of the value.
        ASSERT_EQ(FormatGeneral(readBack, separator()), shown);
        ASSERT_LE(std::fabs(readBack - value), std::fabs(value) * 5e-15L) << shown;
    }
}

// 0.1L is the extended value nearest to 0.1, so "0.1" brings it back. The double 0.1 widened to
// extended is a different value and needs twenty digits. Minus zero keeps its sign here, unlike in
// the general format.
TEST_P(NumberTextTest, FormatExactAddsDigitsOnlyWhereFifteenDoNotReadBack) {
    const std::vector<FormatCase> cases = {
        // Fifteen digits suffice: the general format's own text.
        {0.1L, "0.1"},
        {0.85L, "0.85"},
        {123456.789L, "123456.789"},
        {-2.5e-7L, "-2.5E-7"},
        {1e20L, "1E20"},
        {1e4000L, "1E4000"},
        {std::numeric_limits<Extended>::denorm_min(), "3.64519953188247E-4951"},
        {0.0L, "0"},
        // More digits, the fewest that bring the bits back.
        {-0.0L, "-0"},
        {1.0L / 3.0L, "0.33333333333333333334"},
        {2.0L / 3.0L, "0.6666666666666666667"},
        {static_cast<Extended>(0.1), "0.10000000000000000555"},
        {static_cast<Extended>(1.0 / 3.0), "0.33333333333333331483"},
        {12345678901234.56789L, "12345678901234.56789"},
        // Rounded to 15 digits it would move to the exponent form; 16 keep it fixed.
        {999999999999999.9L, "999999999999999.9"},
        {1e15L / 3.0L, "333333333333333.33334"},
        {0.0001L / 3.0L, "3.3333333333333333333E-5"},
        {-1e-300L / 3.0L, "-3.3333333333333333333E-301"},
        {testing::FromBytes(0x7FFFFFFFFFFFFFFFULL, 0), "3.362103143112093506E-4932"},
        // Fewer digits round above the largest value, which no text beyond it reads back as.
        {std::numeric_limits<Extended>::max(), "1.189731495357231765E4932"},
        {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        {std::numeric_limits<Extended>::infinity(), "INF"},
        {-std::numeric_limits<Extended>::infinity(), "-INF"},
    };
    for (const FormatCase& c : cases) {
        const std::string text = FormatExact(c.value, separator());
        EXPECT_EQ(text, WithSeparator(c.text, separator())) << "value " << c.text;
        // NaN and the infinities get a name that ParseFloat refuses, so only finite values are
        // read back.
        if (std::isfinite(c.value)) {
            EXPECT_TRUE(SameBits(ParseFloat(text, separator()), c.value)) << text;
        }
    }
    EXPECT_EQ(FormatExact(0.25L), "0.25");  // a full stop unless told otherwise
}

// Besides the round trip this checks the length: the fifteen-digit text must be used whenever it
// gives the bits back, and a longer one otherwise.
TEST_P(NumberTextTest, FormatExactReadsBackToTheSameBitsForAnyValue) {
    // Every finite extended value: both signs, denormals and the whole exponent range, with
    // ordinary magnitudes drawn as often as the rest.
    std::mt19937_64 random(11);
    // 0x7FFE is the largest exponent field of a finite value; 0x7FFF marks infinities and NaN. The
    // second range lies around the bias 0x3FFF and covers 2^-70 up to just below 2^71.
    std::uniform_int_distribution<int> anyExponent(0, 0x7FFE);
    std::uniform_int_distribution<int> nearOne(0x3FFF - 70, 0x3FFF + 70);
    for (int n = 0; n < 20000; ++n) {
        const auto exponent =
            static_cast<std::uint16_t>(n % 2 ? anyExponent(random) : nearOne(random));
        std::uint64_t significand = random();
        // The integer bit is set exactly for normal values: anything else is no value the
        // arithmetic makes.
        significand = exponent == 0 ? significand & ~(1ULL << 63) : significand | (1ULL << 63);
        // Every third value is negative while every second one takes the wide exponent range, so
        // both signs occur in both ranges.
        const auto sign = static_cast<std::uint16_t>(n % 3 == 0 ? 0x8000 : 0);
        const Extended value =
            testing::FromBytes(significand, static_cast<std::uint16_t>(sign | exponent));

        const std::string text = FormatExact(value, separator());
        const Extended readBack = ParseFloat(text, separator());
        ASSERT_TRUE(SameBits(readBack, value))
            << text << " from " << std::hex << significand << ' ' << (sign | exponent);
        const std::string general = FormatGeneral(value, separator());
        // A general text that ParseFloat refuses counts as one that does not read back, so the
        // longer form is expected for it too.
        bool generalReadsBack = false;
        try {
            generalReadsBack = SameBits(ParseFloat(general, separator()), value);
        } catch (const ConversionError&) {
        }
        if (generalReadsBack) {
            ASSERT_EQ(text, general);
        } else {
            // The digits of the mantissa, the separator and sign and exponent left out.
            std::size_t digits = 0;
            // Without an exponent the search gives npos, and the minimum makes the end of the text
            // the limit. "12345678901234.56789" counts nineteen digits, the separator in the
            // middle being passed over.
            const std::size_t end = std::min(text.find('E'), text.size());
            const std::size_t first = text.find_first_not_of("-0" + std::string(1, separator()));
            for (std::size_t at = first; at < end; ++at) {
                digits += text[at] >= '0' && text[at] <= '9' ? 1 : 0;
            }
            // Fewer than sixteen would mean that the general text had sufficed. Twenty-one decimal
            // digits are enough to tell any two 64-bit significands apart.
            ASSERT_GE(digits, 16u) << text << " for " << general;
            ASSERT_LE(digits, 21u) << text;
        }
    }
}

/// Switches the C library to a locale whose decimal point is not a full stop, for one test.
class ForeignNumericLocale {
  public:
    // Takes the first installed locale with another decimal point and stops there. A locale that
    // is not installed gives a null pointer and leaves the current one in force.
    ForeignNumericLocale() {
        // Two-byte decimal points (Pashto's U+066B) as well as commas.
        for (const char* name :
             {"ps_AF.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "pl_PL.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr &&
                std::string(std::localeconv()->decimal_point) != ".") {
                name_ = name;
                return;
            }
        }
        // A locale that uses a full stop may have been set by the last successful try, so "C" is
        // restored here too; the name stays null.
        std::setlocale(LC_NUMERIC, "C");
    }
    // Runs also when a failed assertion or a skip leaves the test early, so later tests do not
    // inherit the foreign locale.
    ~ForeignNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
    ForeignNumericLocale(const ForeignNumericLocale&) = delete;
    ForeignNumericLocale& operator=(const ForeignNumericLocale&) = delete;

    const char* name() const { return name_; }

  private:
    // Points to a string literal, so nothing is owned; null means that no suitable locale was
    // found and the test is skipped.
    const char* name_ = nullptr;
};

TEST_P(NumberTextTest, TheProgramsLocaleDoesNotChangeTheNumbers) {
    // The window library switches the C library to the user's locale at start.
    const ForeignNumericLocale locale;
    if (locale.name() == nullptr) {
        GTEST_SKIP() << "no locale with another decimal point is installed";
    }
    EXPECT_EQ(FormatGeneral(1234.5L, separator()), WithSeparator("1234.5", separator()));
    EXPECT_EQ(FormatGeneral(-2.5e-7L, separator()), WithSeparator("-2.5E-7", separator()));
    EXPECT_EQ(FormatGeneral(1.0L / 3.0L, separator()),
              WithSeparator("0.333333333333333", separator()));
    EXPECT_TRUE(SameBits(ParseFloat(WithSeparator("-0.1", separator()), separator()), -0.1L));
    // This is refused under either separator: alone it is a bare separator if it matches the one
    // in use, and otherwise a character that no number holds.
    EXPECT_THROW(ParseFloat(std::localeconv()->decimal_point, separator()), ConversionError);
}

struct IntegerCase {
    const char* text;
    int value;
};

// Leading zeros do not switch to octal: "000123" is 123. The lowest value is written as
// -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
TEST(ParseIntegerTest, ReadsDecimalIntegersOfThirtyTwoBits) {
    const std::vector<IntegerCase> cases = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {" 12 ", 12},
        {"000123", 123},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(ParseInteger(c.text), c.value) << "text '" << c.text << "'";
    }
}

// One past either limit must fail and not wrap round, and so must twenty nines, which exceed even
// 64 bits. A fraction of zero does not help: "1.0" is refused as well.
TEST(ParseIntegerTest, RejectsWhatIsNotAnIntegerWithTheTextAsTyped) {
    const std::vector<std::string> rejected = {
        "",
        " ",
        "-",
        "+",
        "--1",
        "1-",
        "1 2",
        "1.0",
        "1,0",
        "1.",
        ",5",
        "1E3",
        "0x10",
        "$10",
        "X",
        "abc",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "-99999999999999999999",
    };
    for (const std::string& text : rejected) {
        EXPECT_EQ(ConversionMessage([&] { ParseInteger(text); }),
                  "'" + text + "' is not a valid integer value");
    }
}

}  // namespace
}  // namespace kelvarin::text
