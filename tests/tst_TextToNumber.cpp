/*
 * Checks the three conversions behind number input: TextToFloat with a given decimal separator,
 * TextToInt with decimal and hexadecimal forms, and RoundToInt32. Each returns an optional that is
 * empty when the input is refused. Each test reads its rows from the _data slot of the same name,
 * and a refused row checks only that no value came back.
 */
#include "TextToNumber.h"

#include <QTest>

#include <cmath>

namespace {
// NaN equals nothing, itself included, so Float() recognises it with isnan. This works as a marker
// because no accepted row expects NaN.
constexpr double Refused = NAN;
}

class TestTextToNumber : public QObject {
    Q_OBJECT
private slots:
    void Float_data();
    void Float();
    void Int_data();
    void Int();
    void Round_data();
    void Round();
};

void TestTextToNumber::Float_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Separator");
    QTest::addColumn<double>("Expected"); // NaN: refused

    // Plain C strings, read as UTF-8. Texts with a NUL or with characters beyond ASCII follow
    // after the loop as UTF-16.
    const struct {
        const char* Name;
        const char* Text;
        const char* Separator;
        double Expected;
    } Rows[] = {
        {"integer", "8", ".", 8},
        {"fraction", "1.5", ".", 1.5},
        {"comma locale", "1,5", ",", 1.5},
        {"point in a comma locale", "1.5", ",", Refused},
        {"comma in a point locale", "1,5", ".", Refused},
        {"leading and trailing spaces", "   20.5  ", ".", 20.5},
        {"plus sign", "+3", ".", 3},
        {"minus sign", "-0.25", ".", -0.25},
        {"minus zero", "-0", ".", 0},
        {"no fraction digits", "7.", ".", 7},
        {"no whole digits", ".5", ".", 0.5},
        {"separator alone", ".", ".", 0},
        {"sign and separator", "-,", ",", 0},
        {"exponent", "2E3", ".", 2000},
        {"negative exponent", "25e-1", ".", 2.5},
        {"signed exponent after separator", "1.e+2", ".", 100},
        {"exponent without digits", "1e", ".", Refused},
        {"exponent alone", "e5", ".", Refused},
        {"empty", "", ".", Refused},
        {"spaces only", "   ", ".", Refused},
        {"lone sign", "-", ".", Refused},
        {"two signs", "+-1", ".", Refused},
        {"tab before", "\t1", ".", Refused},
        {"tab after", "1\t", ".", Refused},
        {"space inside", "1 5", ".", Refused},
        {"thousands separator", "1,000.5", ".", Refused},
        {"hexadecimal", "0x10", ".", Refused},
        {"dollar hexadecimal", "$10", ".", Refused},
        {"INF", "INF", ".", Refused},
        {"infinity", "infinity", ".", Refused},
        {"NaN", "NAN", ".", Refused},
        {"near the largest long double", "1e4932", ".", INFINITY}, // finite in long double, infinite as double
        {"beyond long double", "1.2e4932", ".", Refused},
        {"far beyond long double", "1e99999999999999999999", ".", Refused},
        {"below long double", "1e-4951", ".", 0},
        {"word after", "5ms", ".", Refused},
    };
    for (const auto& R : Rows)
        QTest::newRow(R.Name) << QString::fromUtf8(R.Text) << QString::fromUtf8(R.Separator) << R.Expected;
    // The length of 3 keeps the NUL and the 5; without it the text would end at the NUL and be a
    // valid "1".
    QTest::newRow("NUL inside") << QString::fromUtf16(u"1\u00005", 3) << QStringLiteral(".") << Refused;
    // U+0661 counts as a digit in Unicode, yet only 0 to 9 are accepted.
    QTest::newRow("Arabic digit") << QString::fromUtf16(u"\u0661") << QStringLiteral(".") << Refused;
    // The separator itself may lie outside ASCII.
    QTest::newRow("Arabic separator") << QString::fromUtf16(u"1\u066B5") << QString::fromUtf16(u"\u066B") << 1.5;
}

void TestTextToNumber::Float()
{
    QFETCH(QString, Text);
    QFETCH(QString, Separator);
    QFETCH(double, Expected);
    const auto Value = TextToFloat(Text.toStdU16String(), Separator.toStdU16String());
    if (std::isnan(Expected)) {
        // value_or lets the message be built when there is no value, which is the passing case.
        QVERIFY2(!Value, qPrintable(QStringLiteral("accepted as %1").arg(double(Value.value_or(0)))));
        return;
    }
    QVERIFY(Value);
    // The value is narrowed to double only here, which is why 1e4932 is accepted and compares as
    // infinite.
    QCOMPARE(double(*Value), Expected);
}

void TestTextToNumber::Int_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<bool>("Valid");
    QTest::addColumn<int>("Expected");

    QTest::newRow("decimal") << "20" << true << 20;
    QTest::newRow("leading spaces and sign") << "  -17" << true << -17;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("leading zeros") << "0000000000000042" << true << 42;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // The LL makes the literal wide enough: the minus sign is applied to 2147483648, which does
    // not fit an int.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    // The 0 in refused rows is a filler that Int() never compares.
    QTest::newRow("one too large") << "2147483648" << false << 0;
    QTest::newRow("one too small") << "-2147483649" << false << 0;
    QTest::newRow("huge") << QString(300, u'9') << false << 0;
    QTest::newRow("dollar") << "$1F" << true << 31;
    QTest::newRow("x") << "x1f" << true << 31;
    QTest::newRow("X") << "X1F" << true << 31;
    QTest::newRow("0x") << "0x10" << true << 16;
    QTest::newRow("0X") << "0X10" << true << 16;
    QTest::newRow("negative hexadecimal") << "-$10" << true << -16;
    // Hexadecimal digits fill the 32 bits as they stand, so $FFFFFFFF is -1 and $80000000 the
    // smallest int, while the same value in decimal, 2147483648, is refused.
    QTest::newRow("eight digits wrap") << "$FFFFFFFF" << true << -1;
    QTest::newRow("80000000 hex") << "$80000000" << true << int(-2147483648LL);
    QTest::newRow("leading zeros are not significant") << "$0000000012345678" << true << 0x12345678;
    // Nine significant digits need more than 32 bits. The row above has sixteen digits, but only
    // eight of them count.
    QTest::newRow("nine digits") << "$100000000" << false << 0;
    QTest::newRow("prefix alone") << "0x" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("fraction") << "2.5" << false << 0;
    // Stricter than TextToFloat, which lets trailing spaces pass.
    QTest::newRow("trailing space") << "20 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("lone sign") << "-" << false << 0;
    QTest::newRow("tab") << "\t20" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("sign after prefix") << "$-5" << false << 0;
    QTest::newRow("non-hex digit") << "$1G" << false << 0;
    // The length of 2 keeps the NUL in the text, which would otherwise be a valid "7".
    QTest::newRow("NUL after") << QString::fromUtf16(u"7\u0000", 2) << false << 0;
}

void TestTextToNumber::Int()
{
    QFETCH(QString, Text);
    QFETCH(bool, Valid);
    QFETCH(int, Expected);
    const auto Value = TextToInt(Text.toStdU16String());
    QCOMPARE(Value.has_value(), Valid);
    // An empty optional must not be dereferenced.
    if (Valid)
        QCOMPARE(*Value, Expected);
}

void TestTextToNumber::Round_data()
{
    QTest::addColumn<double>("Value");
    QTest::addColumn<bool>("Valid");
    QTest::addColumn<int>("Expected");
    QTest::newRow("8 s") << 8000.0 << true << 8000;
    QTest::newRow("half down to even") << 20.5 << true << 20;
    QTest::newRow("half up to even") << 21.5 << true << 22;
    QTest::newRow("2.5") << 2.5 << true << 2;
    QTest::newRow("3.5") << 3.5 << true << 4;
    QTest::newRow("negative half") << -2.5 << true << -2;
    // The range applies to the rounded value. 2147483647.4 rounds down to the largest int and
    // passes; 2147483647.5 goes to the even 2147483648 and is refused; -2147483648.5 goes to the
    // even -2147483648 and passes.
    QTest::newRow("largest") << 2147483647.4 << true << 2147483647;
    QTest::newRow("half above largest rounds out") << 2147483647.5 << false << 0;
    QTest::newRow("half below smallest rounds in") << -2147483648.5 << true << int(-2147483648LL);
    QTest::newRow("below smallest") << -2147483649.0 << false << 0;
    // Too large even for a 64-bit integer, where a plain conversion would be undefined.
    QTest::newRow("beyond 64 bits") << 1e30 << false << 0;
    QTest::newRow("infinite") << double(INFINITY) << false << 0;
}

void TestTextToNumber::Round()
{
    QFETCH(double, Value);
    QFETCH(bool, Valid);
    QFETCH(int, Expected);
    const auto Result = RoundToInt32(Value);
    QCOMPARE(Result.has_value(), Valid);
    if (Valid)
        QCOMPARE(*Result, Expected);
}

QTEST_APPLESS_MAIN(TestTextToNumber)
#include "tst_TextToNumber.moc"
