#include "ErrorText.h"

#include <QTest>

class TestErrorText : public QObject {
    Q_OBJECT
private slots:
    void BoxText_data();
    void BoxText();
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

void TestErrorText::Title_data()
{
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("linux") << "/usr/bin/dadavidu3" << "dadavidu3";
    QTest::newRow("windows") << "C:\\Tools\\DADAVIDU3.EXE" << "Dadavidu3";
    QTest::newRow("cut at the first stop") << "/opt/My.Test.Prog" << "My";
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
