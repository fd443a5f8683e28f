// The window program answers --help and --version without a display, as scripts and packaging
// checks call it.

#include <QProcess>
#include <QTest>

// Starts the built program as a separate process with its display settings removed, and checks
// what it prints and how it ends. The _data slot supplies rows of arguments and expected lines,
// and QtTest runs the test slot once for each row. A row passes when the program exits normally
// with code 0, writes nothing to standard error and prints each expected line.
class ProgramArgumentsTest : public QObject {
    Q_OBJECT

  private slots:
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
};

void ProgramArgumentsTest::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");  // each a whole line of the output

    const QStringList help = {
        QStringLiteral("Usage: kelvarin [options] [scene]"),
        QStringLiteral("Kelvarin, a particle simulator."),
        QStringLiteral("  -h, --help     Displays help on commandline options."),
        QStringLiteral("  -v, --version  Displays version information."),
        QStringLiteral("  scene          A scene file (.kvrn) to open."),
    };
    const QStringList version = {QStringLiteral("Kelvarin " KELVARIN_VERSION)};
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help;
    // No orbit.kvrn is created here; help must be printed with exit code 0 all the same.
    QTest::newRow("--help with a scene")
        << QStringList{QStringLiteral("orbit.kvrn"), QStringLiteral("--help")} << help;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
}

void ProgramArgumentsTest::helpAndVersionNeedNoDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    // The rest of the environment is kept, so the program still finds its libraries. An inherited
    // QT_QPA_PLATFORM could name a platform that needs no display and so hide a dependence on one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KELVARIN_PROGRAM), arguments);
    // False after 20 seconds, or when the program could not be started.
    QVERIFY(program.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(err, QString());
    const QStringList printed = out.split(QLatin1Char('\n'));
    // Whole lines are compared, leading spaces included, but further lines in the output are
    // allowed.
    for (const QString& line : lines) {
        QVERIFY2(printed.contains(line),
                 qPrintable(line + QStringLiteral(" missing from:\n") + out));
    }
    QVERIFY(out.endsWith(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(ProgramArgumentsTest)
#include "program_arguments_test.moc"
