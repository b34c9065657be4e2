/*
 * Tests number conversion, text formatting and 8-bit text decoding, mostly with tables of inputs
 * and exact results. The common rule is that bad input gives a defined result: conversions return
 * the caller's default or a limit, formatting leaves a directive it cannot fill as text, and
 * decoding falls back to another code page. The functions are called independently of each other,
 * so the order of the tests does not matter.
 */
#include "platform/rt/Format.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/TextCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Numbers, RoundHalvesToEven)
{
    // Exact halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2 again. Near
    // 1e15 a double can still hold a half exactly, so that case is a true tie as well.
    const struct { double In; qint64 Out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999999, 2}, {2.5000001, 3}, {-2.6, -3}, {1e15 + 0.5, qint64(1e15)}, {0.0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Round(c.In), c.Out) << c.In;
    // NaN gives 0, and values beyond the range stop at the limit of the result type. A plain cast
    // would be undefined behaviour in these cases.
    EXPECT_EQ(Round(std::nan("")), 0);
    EXPECT_EQ(Round(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(RoundInt(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(TruncInt(2.9), 2);
}

TEST(Numbers, MulDivRoundsLikeThePlatform)
{
    // The product needs 64 bits: 2000000000 * 2 does not fit an int, but the quotient 1000000000
    // does. Failure is reported as -1, which is also a valid result, as for -1 * 1 / 2, so callers
    // cannot tell the two apart.
    const struct { int A, B, C, Out; } cases[] = {
        {10, 3, 4, 8},      // 7.5 -> 8 (half away from zero)
        {-10, 3, 4, -8},
        {10, -3, 4, -8},
        {10, 3, -4, -8},
        {-10, -3, -4, -8},
        {5, 1, 3, 2},       // 1.67
        {4, 1, 3, 1},       // 1.33
        {1, 1, 2, 1},       // 0.5 -> 1
        {-1, 1, 2, -1},
        {2000000000, 2, 4, 1000000000},  // 64-bit product
        {7, 7, 0, -1},      // division by zero
        {2000000000, 2000000000, 1, -1}, // overflow
    };
    for (const auto &c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Out) << c.A << "*" << c.B << "/" << c.C;
}

TEST(Numbers, StrToIntAndFloat)
{
    EXPECT_EQ(StrToIntDef("  42", -1), 42);
    EXPECT_EQ(StrToIntDef("42 ", -1), -1);   // trailing blank fails as in the runtime
    EXPECT_EQ(StrToIntDef("-17", 0), -17);
    EXPECT_EQ(StrToIntDef("$1F", 0), 31);
    EXPECT_EQ(StrToIntDef("0x1f", 0), 31);
    // Hexadecimal digits fill the 32 bits directly, so all bits set means -1. The decimal
    // 2147483648 in the next case is one above the largest int and gives the default.
    EXPECT_EQ(StrToIntDef("$FFFFFFFF", 0), -1);
    EXPECT_EQ(StrToIntDef("2147483648", 5), 5);
    EXPECT_EQ(StrToIntDef("", 5), 5);
    EXPECT_EQ(StrToIntDef("12a", 5), 5);
    EXPECT_EQ(StrToInt64Def("9000000000", 0), 9000000000LL);
    // Unlike StrToIntDef, this stops at the first character that is not a digit and keeps what it
    // has, so "12px" is 12.
    EXPECT_EQ(LeadingIntDef(" 12px", 0), 12);
    EXPECT_EQ(LeadingIntDef("px", 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDef(" 1.25 ", 0), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloatDef("-3e2", 0), -300);
    EXPECT_DOUBLE_EQ(StrToFloatDef(".5", 0), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1.", 0), 1.0);
    // The whole text has to form one number; there is no partial result such as 1 from "1,5" or
    // "1.2.3".
    for (const char *bad : {"", "1,5", "inf", "nan", "1e", "e5", "--1", "1.2.3", "0x10"})
        EXPECT_DOUBLE_EQ(StrToFloatDef(bad, -9), -9) << bad;
}

TEST(Format, DirectivesOfTheRuntime)
{
    // Precision depends on the directive: minimum digits for %d and %x, decimals for %f, a maximum
    // length for %s. Rounding works on the stored double: 1.005 is held slightly below its written
    // value and gives "1.00", while 0.25 is exact and gives "0.3". The tie rule differs from
    // Round(), which turns 2.5 into 2.
    const struct { QString Out, Expected; } cases[] = {
        {Format("%s and %s", "a", QString("b")), "a and b"},
        {Format("%d items", 42), "42 items"},
        {Format("%5d|%-5d|", 42, 42), "   42|42   |"},
        {Format("%.4d", -7), "-0007"},
        {Format("%x %.4x", 255, 255), "FF 00FF"},
        {Format("%u", -1), "4294967295"},
        {Format("%f", 2.0), "2.00"},
        {Format("%.2f", 1.005), "1.00"},
        {Format("%.1f", 0.25), "0.3"},
        {Format("%6.2f|", 3.14159), "  3.14|"},
        {Format("%*.2f|", 8, 3.14159), "    3.14|"},
        {Format("%-*d|", 4, 1), "1   |"},
        {Format("%.0f", 2.5), "3"},   // fixed notation rounds exact halves away from zero
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%e", 1234.5), "1.23450000000000E+003"},
        {Format("%g", 0.1), "0.1"},
        {Format("%.3s", "abcdef"), "abc"},
        {Format("100%%"), "100%"},
        {Format("%1:s %0:s", "a", "b"), "b a"},
        {Format("%s", 5), "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Out, c.Expected);
}

TEST(Format, MismatchesGiveDefinedResults)
{
    EXPECT_EQ(Format("%s and %s", "a"), "a and %s");     // missing argument left as it stands
    EXPECT_EQ(Format("%d", "text"), "text");             // text for a number: the text
    EXPECT_EQ(Format("%d", 2.9), "2");                   // float for an integer: truncated
    EXPECT_EQ(Format("%.1f", 3), "3.0");
    EXPECT_EQ(Format("%q %", 1), "%q %");                // unknown or cut directive
    EXPECT_EQ(Format("%*d", "x", 5), "%*d");             // '*' needs an integer
    EXPECT_EQ(Format("%9:s", "a"), "%9:s");
    EXPECT_EQ(Format("%999999999d", 1).size(), (1 << 20));  // width is bounded
    EXPECT_EQ(Format("%s %n %p", "a"), "a %n %p");        // nothing like printf's %n
    EXPECT_EQ(Format("no directives", 1, 2), "no directives");
}

// A format text from a file can ask for huge widths in many directives; the whole result is
// bounded, not only each directive.
TEST(Format, WholeOutputIsBounded)
{
    struct TCase {
        QString Fmt;
        const char *What;
    } cases[] = {
        {QString("%999999999d").repeated(50), "width per directive"},
        {QString("%-1048576s|").repeated(50), "left-aligned width"},
        {QString("%.1048576d").repeated(50), "minimum digits"},
        {QString("%*d").repeated(50), "width from an argument"},
        {"x" + QString("%1:999999s").repeated(55), "indexed argument"},
    };
    for (const TCase &c : cases) {
        ASSERT_LE(c.Fmt.size(), 600) << c.What;
        // The same two arguments serve every format. For "%*d" the first is the width and 7 the
        // value; the other 49 directives find no argument and stay as text, so the uncut result
        // would be 1048576 + 49 * 3 characters.
        const QString out = Format(c.Fmt, 1 << 20, 7);
        EXPECT_EQ(out.size(), MaxFormatOutput) << c.What;
    }
    EXPECT_TRUE(Format("ab%8d", 5).endsWith("       5"));
    // The limit also covers plain arguments without any width: the first is already 5 characters
    // too long, so it is cut and "tail" does not appear.
    const QString big(MaxFormatOutput + 5, u'y');
    EXPECT_EQ(Format("%s%s", big, "tail").size(), MaxFormatOutput);
}

TEST(TextCodec, Utf8OrWindows1251)
{
    EXPECT_EQ(DecodeText8("plain"), "plain");
    EXPECT_EQ(DecodeText8("\xD0\x9F\xD1\x80\xD0\xB8"), QString::fromUtf8("При"));
    // 0xCF opens a two-byte UTF-8 sequence, but 0xF0 cannot continue it, so the text is read as
    // Windows-1251 instead.
    EXPECT_EQ(DecodeText8("\xCF\xF0\xE8"), QString::fromUtf8("При"));
    EXPECT_EQ(DecodeText8("\xEF\xBB\xBFx"), "x");
    EXPECT_EQ(DecodeText8("\xA8\xB8\xB9\x88"), QString::fromUtf8("Ёё№€"));
    // The size shows which way was taken: in Windows-1251 each byte becomes one character, so two
    // bytes give 2 and the three below give 3.
    EXPECT_EQ(DecodeText8("\xC0\x80").size(), 2);          // overlong NUL is not UTF-8
    EXPECT_EQ(DecodeText8("\xED\xA0\x80").size(), 3);      // nor a surrogate
    EXPECT_EQ(DecodeText8("\xE2\x82"), QString::fromUtf8("в‚"));  // cut sequence
    EXPECT_EQ(EncodeText8(QString::fromUtf8("При")), QByteArray("\xD0\x9F\xD1\x80\xD0\xB8"));
}

} // namespace
