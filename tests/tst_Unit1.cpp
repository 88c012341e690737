/*
 * Drives the real start form through mouse clicks and checks what reaches the test window it owns.
 * Each test builds its own TForm1, so stored parameters begin at zero and nothing carries over
 * from row to row. Texts go into the four edit fields, a click on Start has them converted, and
 * the results are read back from Form2->TestParameters. The click helper also answers a modal
 * error box, which would otherwise hold the test up, and returns what the box said.
 */
#include "Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <climits>
#include <QTimer>

namespace {

// The defaults stand for "no box came up"; Shown tells that case apart from a box with empty
// texts.
struct TErrorBox {
    bool Shown = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Clicks Start and answers the error box, if one comes up, with OK.
TErrorBox ClickStart(TForm1& F)
{
    // Declared before the timer whose handler writes to it by reference, so it outlives that
    // timer.
    TErrorBox Box;
    QTimer Answer; // gone with this function, so that it never fires into a later test
    Answer.setSingleShot(true);
    QObject::connect(&Answer, &QTimer::timeout, [&] {
        // The box is read before accept() closes it. With no modal message box up, the handler
        // does nothing and Shown stays false.
        if (auto* M = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Box = {true, M->windowTitle(), M->text(), M->icon()};
            M->accept();
        }
    });
    // Must be started before the click: mouseClick returns only once the click is handled, and
    // with a modal box up it is the box's own event loop that lets this timer fire.
    Answer.start(0);
    QTest::mouseClick(F.Button1, Qt::LeftButton);
    return Box;
}

// Texts must hold at least four entries, in the order trigger interval in seconds, flash time in
// ms, total time in ms, grid tick in ms.
void SetFields(TForm1& F, const QStringList& Texts)
{
    F.Edit1->setText(Texts[0]);
    F.Edit2->setText(Texts[1]);
    F.Edit3->setText(Texts[2]);
    F.Edit4->setText(Texts[3]);
}

} // namespace

class TestUnit1 : public QObject {
    Q_OBJECT
private slots:
    void Layout();
    void DefaultsStartTheTest();
    void BadFieldStopsAtThatField_data();
    void BadFieldStopsAtThatField();
    void EdgeTextsAccepted_data();
    void EdgeTextsAccepted();
    void StartWhileShownOnlyRaises();
};

void TestUnit1::Layout()
{
    TForm1 F;
    QCOMPARE(F.windowTitle(), QStringLiteral("Dadavidu3"));
    QCOMPARE(F.size(), QSize(240, 205));
    QCOMPARE(F.Edit1->text(), QStringLiteral("8"));
    QCOMPARE(F.Edit2->text(), QStringLiteral("20"));
    QCOMPARE(F.Edit3->text(), QStringLiteral("2000"));
    QCOMPARE(F.Edit4->text(), QStringLiteral("20"));
    QCOMPARE(F.Button1->text(), QStringLiteral("Start"));
    QCOMPARE(F.Edit3->geometry(), QRect(156, 96, 58, 21));
    QCOMPARE(F.Button1->geometry(), QRect(83, 172, 75, 25));
    // QRect::right() is left + width - 1, so the added 1 gives the true edge: the labels end at x
    // = 145 whatever their widths.
    for (QLabel* L : {F.Label1, F.Label2, F.Label3, F.Label4})
        QCOMPARE(L->geometry().right() + 1, 145);
    QCOMPARE(F.Label2->text(), QStringLiteral("Trigger Flash Time (ms):"));
    // Tab order: the first two fields, the Start button, the last two fields.
    QList<QWidget*> Order;
    // The focus chain is a ring that also holds widgets Tab skips, such as labels, hence the
    // filter. With fewer than five Tab stops the walk goes round and repeats some, and the
    // comparison fails.
    for (QWidget* W = F.Edit1; Order.size() < 5; W = W->nextInFocusChain())
        if (W->focusPolicy() & Qt::TabFocus)
            Order << W;
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(Order, (QList<QWidget*>{F.Edit1, F.Edit2, F.Button1, F.Edit3, F.Edit4}));
    QVERIFY(F.Form2);
    QVERIFY(!F.Form2->isVisible());
}

void TestUnit1::DefaultsStartTheTest()
{
    TForm1 F;
    F.show();
    const TErrorBox Box = ClickStart(F);
    QVERIFY(!Box.Shown);
    const TTestParameters& P = F.Form2->TestParameters;
    QCOMPARE(P.TriggerInterval, 8000);
    QCOMPARE(P.FlashTime, 20);
    QCOMPARE(P.TotalTime, 2000);
    QCOMPARE(P.GridTick, 20);
    QVERIFY(F.Form2->isVisible());
    // The interval field is in seconds and the timer in milliseconds, so the default 8 becomes
    // 8000.
    QCOMPARE(F.Form2->Timer1->Interval(), 8000u);
}

// Fields are converted and stored one by one from Edit1 to Edit4. Stored therefore holds the
// values before the bad field, then zeros, even where later texts are valid: "1.5", "abc", "2000",
// "20" leaves 1500, 0, 0, 0.
void TestUnit1::BadFieldStopsAtThatField_data()
{
    QTest::addColumn<QStringList>("Texts");
    QTest::addColumn<QString>("Message");
    QTest::addColumn<QList<int>>("Stored");
    const QList<int> Untouched{0, 0, 0, 0};
    QTest::newRow("abc as flash time") << QStringList{"1.5", "abc", "2000", "20"}
                                       << "'abc' is not a valid floating point value." << QList<int>{1500, 0, 0, 0};
    // Halves round to the even number: 21.5 is stored as 22, while 20.5 in a later row gives 20.
    QTest::newRow("grid tick takes no fraction") << QStringList{"8", "21.5", "300", "2.5"}
                                                 << "'2.5' is not a valid integer value." << QList<int>{8000, 22, 300, 0};
    QTest::newRow("empty interval") << QStringList{"", "20", "2000", "20"} << "'' is not a valid floating point value."
                                    << Untouched;
    QTest::newRow("interval beyond 32 bits")
        << QStringList{"9223372036854775808", "20", "2000", "20"}
        << "'9223372036854775808' is out of range: the trigger interval must lie from -2147483.648 to 2147483.647 s."
        << Untouched;
    // The interval's range in seconds holds to the millisecond: -2147483.648 s is the smallest, 2147483.647 s the
    // largest.
    QTest::newRow("interval a millisecond past the largest")
        << QStringList{"2147483.648", "20", "2000", "20"}
        << "'2147483.648' is out of range: the trigger interval must lie from -2147483.648 to 2147483.647 s."
        << Untouched;

    // 2147483647.5 rounds to 2147483648, one more than an int holds; 2147483647.4 still rounds
    // down and is accepted in the other table.
    QTest::newRow("total time half past the largest")
        << QStringList{"8", "20.5", "2147483647.5", "20"}
        << "'2147483647.5' is out of range: times must lie from -2147483648 to 2147483647 ms."
        << QList<int>{8000, 20, 0, 0};
    const QString OutOfRange = QStringLiteral("' is out of range: times must lie from -2147483648 to 2147483647 ms.");
    QTest::newRow("lone sign") << QStringList{"8", "-", "2000", "20"} << "'-' is not a valid floating point value."
                               << QList<int>{8000, 0, 0, 0};
    // 1e4932 is far beyond a double but within an 80-bit long double, so it is reported as out of
    // range and not as malformed.
    QTest::newRow("flash of 1e4932 ms") << QStringList{"8", "1e4932", "2000", "20"} << "'1e4932" + OutOfRange
                                        << QList<int>{8000, 0, 0, 0};
    // This is 1e100000, too large even for a long double, and the expected message is "not a
    // valid" number instead of "out of range". The shortened text keeps 40 characters at each end,
    // the first 40 being the 1 and 39 zeros.
    const QString HugeDigits = "1" + QString(100000, u'0');
    // The box shows the start and the end of the text, an ellipsis between.
    QTest::newRow("100,000 digits") << QStringList{"8", "20", HugeDigits, "20"}
                                    << "'1" + QString(39, u'0') + QChar(0x2026) + QString(40, u'0') +
                                           "' is not a valid floating point value."
                                    << QList<int>{8000, 20, 0, 0};
    QTest::newRow("bare hex prefix") << QStringList{"8", "20", "2000", "0x"} << "'0x' is not a valid integer value."
                                     << QList<int>{8000, 20, 2000, 0};
    // The explicit lengths, 3 and 42, are needed because fromUtf16 would otherwise stop at the
    // NUL.
    QTest::newRow("NUL inside") << QStringList{QString::fromUtf16(u"1\u00002", 3), "20", "2000", "20"}
                                << QString::fromUtf16(u"'1\u00002' is not a valid floating point value.", 42)
                                << Untouched;
    QTest::newRow("full-width digits") << QStringList{"8", QString::fromUtf16(u"\uFF12\uFF10"), "2000", "20"}
                                       << QString::fromUtf16(u"'\uFF12\uFF10' is not a valid floating point value.")
                                       << QList<int>{8000, 0, 0, 0};
    // $100000000 is 2 to the power 32, the first value that needs more than 32 bits; $FFFFFFFF is
    // still accepted, as -1.
    QTest::newRow("grid tick of nine hex digits") << QStringList{"8", "20", "2000", "$100000000"}
                                                  << "'$100000000' is not a valid integer value."
                                                  << QList<int>{8000, 20, 2000, 0};
}

void TestUnit1::BadFieldStopsAtThatField()
{
    QFETCH(QStringList, Texts);
    QFETCH(QString, Message);
    QFETCH(QList<int>, Stored);
    TForm1 F;
    F.show();
    SetFields(F, Texts);
    const TErrorBox Box = ClickStart(F);
    QVERIFY(Box.Shown);
    QCOMPARE(Box.Text, Message);
    QCOMPARE(Box.Icon, QMessageBox::Critical);
    QCOMPARE(Box.Title, QStringLiteral("tst_unit1"));
    const TTestParameters& P = F.Form2->TestParameters;
    QCOMPARE((QList<int>{P.TriggerInterval, P.FlashTime, P.TotalTime, P.GridTick}), Stored);
    // A rejected field must leave the test window hidden and the start form open for correction.
    QVERIFY(!F.Form2->isVisible());
    QVERIFY(F.isVisible());
}

void TestUnit1::EdgeTextsAccepted_data()
{
    QTest::addColumn<QStringList>("Texts");
    QTest::addColumn<QList<int>>("Stored");
    // A lone separator counts as zero, unlike the lone sign in the table of bad texts.
    QTest::newRow("separator alone and minus zero") << QStringList{"8", ".", "-0", "20"}
                                                    << QList<int>{8000, 0, 0, 20};
    // 1e-4951 is less than half the smallest 80-bit long double, about 3.6e-4951, so it becomes 0
    // without an error.
    QTest::newRow("below long double") << QStringList{"8", "1e-4951", "2000", "20"} << QList<int>{8000, 0, 2000, 20};
    QTest::newRow("largest total time") << QStringList{"8", "20", "2147483647.4", "20"}
                                        << QList<int>{8000, 20, 2147483647, 20};
    QTest::newRow("smallest and largest intervals, in seconds")
        << QStringList{"-2147483.648", "20", "2000", "20"} << QList<int>{INT_MIN, 20, 2000, 20};
    QTest::newRow("largest interval") << QStringList{"2147483.647", "20", "2000", "20"}
                                      << QList<int>{INT_MAX, 20, 2000, 20};
    QTest::newRow("tick of $FFFFFFFF") << QStringList{"8", "20", "2000", "$FFFFFFFF"} << QList<int>{8000, 20, 2000, -1};
    // Length alone is no reason to refuse a text: this one is as long as the rejected 1 with
    // 100,000 zeros, but its value rounds to 0.
    QTest::newRow("100,000 digits of a tiny fraction") << QStringList{"8", "0." + QString(99998, u'0') + "1", "2000", "20"}
                                                       << QList<int>{8000, 0, 2000, 20};
    QTest::newRow("spaces around") << QStringList{"  1.5  ", " 20 ", "2000", "  -3"} << QList<int>{1500, 20, 2000, -3};
}

void TestUnit1::EdgeTextsAccepted()
{
    QFETCH(QStringList, Texts);
    QFETCH(QList<int>, Stored);
    TForm1 F;
    F.show();
    SetFields(F, Texts);
    const TErrorBox Box = ClickStart(F);
    // On failure the box's message is printed, cut to 200 characters to keep the test output
    // short.
    QVERIFY2(!Box.Shown, qPrintable(Box.Text.left(200)));
    const TTestParameters& P = F.Form2->TestParameters;
    QCOMPARE((QList<int>{P.TriggerInterval, P.FlashTime, P.TotalTime, P.GridTick}), Stored);
    QVERIFY(F.Form2->isVisible());
}

// A second Start with the window already up stores the new parameters but leaves the running timer
// and the drawn scale alone.
void TestUnit1::StartWhileShownOnlyRaises()
{
    TForm1 F;
    F.show();
    F.Edit1->setText("0.5");
    F.Edit3->setText("300");
    ClickStart(F);
    QVERIFY(QTest::qWaitForWindowExposed(F.Form2.get()));
    // Held as an object of its own; through a reference the last check would compare the bitmap
    // with itself. It shows the scale for 300 ms, which a redraw for 900 ms would change.
    const TBitmap32 Scale = F.Form2->Grid1->Bitmap();

    F.Edit1->setText("2");
    F.Edit2->setText("30");
    F.Edit3->setText("900");
    ClickStart(F);
    const TTestParameters& P = F.Form2->TestParameters;
    QCOMPARE(P.TriggerInterval, 2000);
    QCOMPARE(P.FlashTime, 30);
    QCOMPARE(P.TotalTime, 900);
    // The window was not shown anew: the timer and the strips are as they were.
    QCOMPARE(F.Form2->Timer1->Interval(), 500u);
    QVERIFY(F.Form2->Grid1->Bitmap() == Scale);
}

// Supplies main() with a QApplication and runs the slots. The moc file is included here because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestUnit1)
#include "tst_Unit1.moc"
