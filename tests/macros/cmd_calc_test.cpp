// The calculator: the text-only evaluator and the "calc" front end with its marks.
#include "macros/MathExpression.h"

#include <gtest/gtest.h>

namespace {

const TNumberMarks kDot{u'.', u','};
const TNumberMarks kComma{u',', u'.'};

struct EvalCase {
    const char* expr;
    quint16 code;
    const char* result;
};

TEST(CmdCalcEvaluator, ExpressionsWithDotMark)
{
    const EvalCase cases[] = {
        {"1+1", 0, "2"},
        {"2*(3+4)", 0, "14"},
        {"2^3^2", 0, "64"},       // left to right
        {"8/4/2", 0, "1"},
        {"3!", 0, "6"},
        {"0!", 0, "1"},           // 0! is 1
        {"0.5!", 0, "1"},         // truncated to 0
        {"20!", 0, "2.43290200817664E18"},
        {"21!", 7, ""},           // beyond 64 bits
        {"(-3)!", 6, ""},
        {"12=", 0, "12"},
        {"sqrt(16)+abs(-2)", 0, "6"},
        {"SQRT(16)+Abs(-2)", 0, "6"},
        {"sqrt16+9", 0, "13"},
        {"sin-1", 7, ""},         // the token after sin is "-"
        {"sin(0)", 0, "0"},
        {"ln(0)", 4, ""},
        {"sqrt(-1)", 4, ""},
        {"foo(1)", 3, ""},
        {"ex(1)", 3, ""},
        {"(-8)^(1/3)", 6, ""},
        {"1/0", 5, ""},
        {"(1+2", 1, ""},
        {")(", 1, ""},
        {"", 2, ""},
        {"   ", 2, ""},
        {"1 + 2 * 3", 0, "7"},
        {"10-2*3", 0, "4"},
        {"10+2-3", 0, "9"},       // subtraction before addition
        {"--3", 0, "3"},
        {"+-+-5", 0, "5"},
        {"2**3", 0, "8"},         // ** is a power
        {"9:3", 0, "3"},          // : is a division
        {"5+", 0, "5"},           // a trailing operator is never reduced
        {"1+.5", 0, "1.5"},
        {"1/3", 0, "0.333333333333333"},
        {"0.1+0.2", 0, "0.3"},
        {"10^20", 0, "1E20"},
        {"1/10^7", 0, "1E-7"},
        {"1/10^5", 0, "0.00001"},
        {"10^400", 7, ""},        // overflow
        {"(())", 0, ""},
        {"((((((2))))))*3", 0, "6"},
        {"2*-3", 7, ""},          // a sign after an operator is not an operand
        {"2*(-3)", 0, "-6"},
        {"1,5+1", 7, ""},         // "," is not the decimal mark here
        {"1e3+1", 0, "1001"},
    };
    for (const auto& c : cases) {
        QString r;
        EXPECT_EQ(EvaluateExpression(QString::fromUtf8(c.expr), kDot, r), c.code) << c.expr;
        EXPECT_EQ(r, QString::fromUtf8(c.result)) << c.expr;
    }
}

TEST(CmdCalcEvaluator, CommaMarkReadsAndWritesCommas)
{
    QString r;
    EXPECT_EQ(EvaluateExpression(QStringLiteral("1,5*3"), kComma, r), 0);
    EXPECT_EQ(r, QStringLiteral("4,5"));
    EXPECT_EQ(EvaluateExpression(QStringLiteral("1.5*3"), kComma, r), 7);
}

TEST(CmdCalcEvaluator, DeepNestingAndLongInputDoNotCrash)
{
    QString e = QString(100000, u'(') + u'1' + QString(100000, u')');
    QString r;
    EXPECT_EQ(EvaluateExpression(e, kDot, r), 0);
    EXPECT_EQ(r, QStringLiteral("1"));

    QString sum;
    for (int i = 0; i < 20000; ++i)
        sum += QStringLiteral("1+");
    sum += u'1';
    EXPECT_EQ(EvaluateExpression(sum, kDot, r), 0);
    EXPECT_EQ(r, QStringLiteral("20001"));
}

TEST(CmdCalcNumbers, ReadAndWrite)
{
    double v = 0;
    EXPECT_TRUE(ReadNumberText(QStringLiteral(" -1,25 "), u',', v));
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_TRUE(ReadNumberText(QStringLiteral("2E-3"), u'.', v));
    EXPECT_DOUBLE_EQ(v, 0.002);
    for (const char* bad : {"", "-", "1.2.3", "1e", "$5", "1,000", "abc", "1e999"})
        EXPECT_FALSE(ReadNumberText(QString::fromUtf8(bad), u'.', v)) << bad;

    EXPECT_EQ(FormatFixed(2.675, 2, u'.'), QStringLiteral("2.68"));
    EXPECT_EQ(FormatFixed(-2.5, 0, u'.'), QStringLiteral("-3"));
    EXPECT_EQ(FormatFixed(-0.001, 2, u'.'), QStringLiteral("0.00"));
    EXPECT_EQ(FormatFixed(9.995, 2, u','), QStringLiteral("10,00"));
    EXPECT_EQ(FormatFixed(1234.5, 0, u'.'), QStringLiteral("1235"));
    EXPECT_EQ(FormatFixed(0.0005, 3, u'.'), QStringLiteral("0.001"));
    // Nothing of the digits kept (the value below half a unit of the last decimal),
    // zero itself, a carry through every digit, and decimals past the digits.
    EXPECT_EQ(FormatFixed(0.00004, 2, u'.'), QStringLiteral("0.00"));
    EXPECT_EQ(FormatFixed(0.4, 0, u'.'), QStringLiteral("0"));
    EXPECT_EQ(FormatFixed(0.0, 3, u'.'), QStringLiteral("0.000"));
    EXPECT_EQ(FormatFixed(-999.96, 1, u'.'), QStringLiteral("-1000.0"));
    EXPECT_EQ(FormatFixed(1.5, 4, u'.'), QStringLiteral("1.5000"));
    EXPECT_EQ(FormatGeneral15(123456789012345678.0, u'.'), QStringLiteral("1.23456789012346E17"));
    EXPECT_EQ(FormatGeneral15(-0.25, u','), QStringLiteral("-0,25"));
}

TEST(CmdCalcMarks, GuessingFromOneNumber)
{
    struct Case {
        const char* token;
        bool decided;
        char decimal;
    } cases[] = {
        {"1.5", true, '.'},      {"0,25", true, ','},   {"1.234.567", true, ','},
        {"1,234,567", true, '.'}, {"1,234.5", true, '.'}, {"1.234,5", true, ','},
        {"1,234", false, 0},     {"1.234", false, 0},    {"15", false, 0},
        {"0.123", true, '.'},    {"1.234,567", true, ','},
    };
    for (const auto& c : cases) {
        const TMarkGuess g = GuessMarksFromNumber(QString::fromUtf8(c.token));
        EXPECT_EQ(g.Decided, c.decided) << c.token;
        if (c.decided) {
            EXPECT_EQ(g.Decimal, QChar(c.decimal)) << c.token;
        }
    }
    EXPECT_EQ(DigitsAfterMark(QStringLiteral("12"), u'.'), 999);
    EXPECT_EQ(DigitsAfterMark(QStringLiteral("12."), u'.'), 0);
    EXPECT_EQ(DigitsAfterMark(QStringLiteral("1.25"), u'.'), 2);
    EXPECT_EQ(DigitsAfterMark(QStringLiteral(".25"), u'.'), 999);

    int pos = 0;
    const QString e = QStringLiteral("a1.5+(22)x");
    EXPECT_EQ(NextNumberToken(e, pos), QStringLiteral("1.5"));
    EXPECT_EQ(NextNumberToken(e, pos), QStringLiteral("22"));
    EXPECT_EQ(NextNumberToken(e, pos), QStringLiteral(")x"));
    EXPECT_EQ(NextNumberToken(e, pos), QString());
}

struct CalcCase {
    const char* args;
    TCalcStatus status;
    const char* result;
};

void RunCalc(const TCalcSettings& settings, const CalcCase* begin, const CalcCase* end)
{
    for (const CalcCase* c = begin; c != end; ++c) {
        QString r;
        EXPECT_EQ(CalculateMacroExpression(QString::fromUtf8(c->args), settings, r), c->status)
            << c->args;
        EXPECT_EQ(r, QString::fromUtf8(c->result)) << c->args;
    }
}

TEST(CmdCalcFrontEnd, DotLocaleWithTwoDecimals)
{
    const TCalcSettings s{kDot, 2};
    const CalcCase cases[] = {
        {"1+1", TCalcStatus::Ok, "2.00"},
        {"1+1 -round 0", TCalcStatus::Ok, "2"},
        {"1+1 -auto", TCalcStatus::Ok, "2"},
        {"1,5*2", TCalcStatus::Ok, "3.00"},
        {"1,5*2 -decimalmark auto", TCalcStatus::Ok, "3,00"},
        {"1.234,5+1 -thousands auto -decimalmark auto", TCalcStatus::Ok, "1.235,50"},
        {"1,234.5+1,2", TCalcStatus::CalcError, ""},
        {"1,234+1", TCalcStatus::Ok, "1235.00"},
        {"10/3 -round auto", TCalcStatus::Ok, "3.33333333333333"},
        {"1.25+1.5 -round auto", TCalcStatus::Ok, "2.75"},
        {"2*(3+4)", TCalcStatus::Ok, "14.00"},
        {"(1+2", TCalcStatus::CalcError, ""},
        {"1/0", TCalcStatus::CalcError, ""},
        {"3!", TCalcStatus::Ok, "6.00"},
        {"0!", TCalcStatus::Ok, "1.00"},
        {"2^3^2", TCalcStatus::Ok, "64.00"},
        {"5 -digits 4 -round 0", TCalcStatus::Ok, "0005"},
        {"0-5 -digits 4 -round 0", TCalcStatus::Ok, "-005"},
        {"1234567 -thousands , -round 0", TCalcStatus::Ok, "1,234,567"},
        {"1234567 -thousands none -round 0", TCalcStatus::Ok, "1234567"},
        {"0-1234567.5 -thousands , -round 1", TCalcStatus::Ok, "-1,234,567.5"},
        {"1234567 -thousands   -round 0", TCalcStatus::Ok, "1 234 567"},
        {"12=", TCalcStatus::Ok, "12.00"},
        {"SQRT(16)+Abs(-2)", TCalcStatus::Ok, "6.00"},
        {"2.675 -round 2", TCalcStatus::Ok, "2.68"},
        {"1+1 -round 5000", TCalcStatus::Ok, "2"},
        {"1+1 -round -3", TCalcStatus::Ok, "2"},
        {"1+1 -round x", TCalcStatus::Ok, "2.00"},
        {"1 -digits 2000000000", TCalcStatus::CalcError, ""},
        {"", TCalcStatus::Ok, ""},
        {"()", TCalcStatus::Failed, ""},
        {"abc", TCalcStatus::Failed, ""},
    };
    RunCalc(s, std::begin(cases), std::end(cases));
}

TEST(CmdCalcFrontEnd, CommaLocale)
{
    const TCalcSettings s{kComma, 2};
    const CalcCase cases[] = {
        {"1,234+1", TCalcStatus::Ok, "2,23"},
        {"1,5*2", TCalcStatus::Ok, "3,00"},
        {"1.5*2", TCalcStatus::Ok, "3,00"},
        {"1234567,891 -thousands auto", TCalcStatus::Ok, "1.234.567,89"},
        {"1+1 -decimalmark .", TCalcStatus::Ok, "2.00"},
    };
    RunCalc(s, std::begin(cases), std::end(cases));
}

TEST(CmdCalcFrontEnd, UnreadableLocaleDecimalsGiveTheGeneralForm)
{
    const TCalcSettings s{kDot, 999};
    QString r;
    EXPECT_EQ(CalculateMacroExpression(QStringLiteral("1/4"), s, r), TCalcStatus::Ok);
    EXPECT_EQ(r, QStringLiteral("0.25"));
}

} // namespace
