/*
 * Checks the three functions that prepare text for an error box: one closes a message with a full
 * stop, one shortens long quoted text, one makes a title from a program path. Each slot ending in
 * _data fills a table of inputs and expected results, and Qt Test runs the slot of the same name
 * once for each row. The rows share no state, so a new case needs only a new row.
 */
#include "ErrorText.h"

#include <QTest>

class TestErrorText : public QObject {
    Q_OBJECT
private slots:
    void BoxText_data();
    void BoxText();
    void LongQuotesElided_data();
    void LongQuotesElided();
    void Title_data();
    void Title();
};

void TestErrorText::BoxText_data()
{
    QTest::addColumn<QString>("Message");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("full stop added") << "'abc' is not a valid floating point value"
                                     << "'abc' is not a valid floating point value.";
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("ends in a full stop") << "Done." << "Done.";
    // The last character's code decides: the comma (U+002C) and the quote (U+0027) lie below the
    // full stop (U+002E) and get nothing added, while the slash (U+002F) lies just above it and
    // does.
    QTest::newRow("ends in a character below it") << "Why ," << "Why ,";
    QTest::newRow("ends in a quote") << "'x'" << "'x'";
    QTest::newRow("ends in a slash") << "a/" << "a/.";
}

void TestErrorText::BoxText()
{
    QFETCH(QString, Message);
    QFETCH(QString, Expected);
    QCOMPARE(QString::fromStdU16String(ErrorBoxText(Message.toStdU16String())), Expected);
}

void TestErrorText::LongQuotesElided_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Shown");
    const QString Digits = "1" + QString(100000, u'0') + "7";
    QTest::newRow("100,000 digits") << "'" + Digits + "' is not a valid floating point value."
                                    << "'1" + QString(39, u'0') + QChar(0x2026) + QString(39, u'0') +
                                           "7' is not a valid floating point value.";
    const QString Longest(81, u'x');
    QTest::newRow("81 characters stay whole") << "'" + Longest + "' is bad." << "'" + Longest + "' is bad.";
    // 82 characters become 40, the ellipsis and the last 40, which is 81 again, so shortening
    // never yields more than the longest text left whole.
    QTest::newRow("82 lose their middle") << "'" + Longest + "y' is bad."
                                          << "'" + QString(40, u'x') + QChar(0x2026) + QString(39, u'x') + "y' is bad.";
    QTest::newRow("no quotes") << QString(200, u'z') << QString(200, u'z');
    // The quoted text runs from the first quote to the last: 50 + 1 + 50 = 101 characters, whose
    // middle, inner quote included, is dropped.
    QTest::newRow("quotes inside the text") << "'" + QString(50, u'a') + "'" + QString(50, u'b') + "' x."
                                            << "'" + QString(40, u'a') + QChar(0x2026) + QString(40, u'b') + "' x.";
}

// The error box keeps the whole message readable on the screen: an overlong quoted text loses its middle, the
// quotes, the rest and the full stop stay.
void TestErrorText::LongQuotesElided()
{
    QFETCH(QString, Text);
    QFETCH(QString, Shown);
    QCOMPARE(QString::fromStdU16String(ElideQuoted(Text.toStdU16String())), Shown);
}

void TestErrorText::Title_data()
{
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("linux") << "/usr/bin/dadavidu3" << "dadavidu3";
    QTest::newRow("windows") << "C:\\Tools\\DADAVIDU3.EXE" << "Dadavidu3";
    QTest::newRow("cut at the first stop") << "/opt/My.Test.Prog" << "My";
    // The first letter keeps its case and only the rest is lowered, so a small t stays small here
    // while the D above stays a capital.
    QTest::newRow("no directory") << "tEST" << "test";
}

void TestErrorText::Title()
{
    QFETCH(QString, Path);
    QFETCH(QString, Expected);
    QCOMPARE(QString::fromStdU16String(ApplicationTitle(Path.toStdU16String())), Expected);
}

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_ErrorText.moc"
