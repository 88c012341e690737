/*
 * Runs the built binary as a child process with no display to be found and checks its exit code,
 * stdout and stderr. Each row of Answer_data is one command line; RunWithoutDisplay runs it and
 * Answer compares the result. The rows expect 0 for help and version, 2 for a wrong command line
 * and 1 for a display that cannot be opened. Help, version and usage errors therefore have to be
 * settled before the display is opened.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

// The program run as from a terminal with no display (over ssh, in a packaging script): Qt's xcb platform asked
// for, and no X server or Wayland compositor to be found.
class TTestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void Answer_data();
    void Answer();
};

namespace {

// The defaults describe a failure, so a program that never started or had to be killed cannot pass
// for one that ended normally.
struct TRun {
    int ExitCode = -1;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Out;
    QString Err;
};

TRun RunWithoutDisplay(const QStringList& Arguments)
{
    QProcess Program;
    // A copy for the child alone; apart from the display settings it sees what the test sees.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("DISPLAY"));
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Overrides a platform inherited from the test run, such as offscreen, which would need no
    // display.
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Program.setProcessEnvironment(Environment);
    Program.start(QStringLiteral(DADAVIDU3_BINARY), Arguments);
    TRun Run;
    // Also false when the program could not be started.
    if (!Program.waitForFinished(30000)) {
        Program.kill();
        Program.waitForFinished();
        return Run;
    }
    Run.ExitCode = Program.exitCode();
    Run.Status = Program.exitStatus();
    Run.Out = QString::fromLocal8Bit(Program.readAllStandardOutput());
    Run.Err = QString::fromLocal8Bit(Program.readAllStandardError());
    return Run;
}

} // namespace

void TTestCommandLine::Answer_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<int>("ExitCode");
    QTest::addColumn<QString>("Out");   // what stdout starts with, or empty for nothing at all
    QTest::addColumn<QString>("Err");   // what stderr starts with, or empty for nothing at all
    QTest::addColumn<bool>("ErrUsage"); // stderr ends with the usage
    // stderr is a single line, ended by its newline
    QTest::addColumn<bool>("ErrOneLine");

    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: dadavidu3 [options]\n" << "" << false << false;
    QTest::newRow("help, short") << QStringList{"-h"} << 0 << "Usage: dadavidu3 [options]\n" << "" << false << false;
    QTest::newRow("help after the frame log") << QStringList{"--frame-log", "/dev/null", "--help"} << 0
                                              << "Usage: dadavidu3 [options]\n" << "" << false << false;
    // Qt's own option and its value must not be reported as unknown.
    QTest::newRow("help after a Qt option") << QStringList{"-platform", "xcb", "--help"} << 0
                                            << "Usage: dadavidu3 [options]\n" << "" << false << false;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "dadavidu3 1.0.0\n" << "" << false << false;
    QTest::newRow("version, short") << QStringList{"-v"} << 0 << "dadavidu3 1.0.0\n" << "" << false << false;
    QTest::newRow("unknown option") << QStringList{"--sweep-fast"} << 2 << ""
                                    << "dadavidu3: unknown option '--sweep-fast'\n" << true << false;
    // The first wrong option decides, even with --help after it.
    QTest::newRow("unknown option before help") << QStringList{"-x", "--help"} << 2 << ""
                                                << "dadavidu3: unknown option '-x'\n" << true << false;
    QTest::newRow("frame log without its file") << QStringList{"--frame-log"} << 2 << ""
                                                << "dadavidu3: --frame-log needs a file\n" << true << false;
    // The expected text stops at the colon, so the reason that follows is left open.
    QTest::newRow("no display") << QStringList{} << 1 << "" << "dadavidu3: cannot open the display: " << false << true;
    QTest::newRow("no display, with the frame log")
        << QStringList{"--frame-log", "/dev/null"} << 1 << "" << "dadavidu3: cannot open the display: " << false
        << true;
}

void TTestCommandLine::Answer()
{
    QFETCH(QStringList, Arguments);
    QFETCH(int, ExitCode);
    QFETCH(QString, Out);
    QFETCH(QString, Err);
    QFETCH(bool, ErrUsage);
    QFETCH(bool, ErrOneLine);

    const TRun Run = RunWithoutDisplay(Arguments);
    // Checked first, since the exit code means nothing after a crash.
    QCOMPARE(Run.Status, QProcess::NormalExit);
    QCOMPARE(Run.ExitCode, ExitCode);
    // Every string starts with the empty one, so an empty expectation needs a comparison of its
    // own.
    if (Out.isEmpty())
        QCOMPARE(Run.Out, QString());
    else
        QVERIFY2(Run.Out.startsWith(Out), qPrintable(Run.Out));
    if (Err.isEmpty())
        QCOMPARE(Run.Err, QString());
    else
        QVERIFY2(Run.Err.startsWith(Err), qPrintable(Run.Err));
    // The two newlines ask for an empty line between the message and the usage.
    if (ErrUsage)
        QVERIFY2(Run.Err.contains(QStringLiteral("\n\nUsage: dadavidu3 [options]\n")), qPrintable(Run.Err));
    if (ErrOneLine) {
        QCOMPARE(Run.Err.count(QLatin1Char('\n')), 1);
        QVERIFY(Run.Err.endsWith(QLatin1Char('\n')));
    }
}

// Makes a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TTestCommandLine)
#include "tst_CommandLine.moc"
