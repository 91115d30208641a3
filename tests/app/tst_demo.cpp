// The demo script (make demo): run with a command in place of the program, it must give that
// program a working stand-in of the programming library and a file whose drop reveals the
// Debug page, named as the program reads the setting.
#include "jackfixture.h"
#include "mainwindow.h"
#include "windowfixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

const QString demoScript = QStringLiteral(KESTIL_SOURCE_DIR "/scripts/demo.sh");
const QString buildFolder = QStringLiteral(KESTIL_BUILD_DIR);
const QString standIn = QStringLiteral("bin/CubeProgrammer/libCubeProgrammer_API.so");
// The demo waits a few seconds at most for its server and simulator.
constexpr int demoTimeoutMs = 120000;

// Runs in the demo's place: reports what the program would find there.
const QString probe = QStringLiteral(R"(
printf 'folder=%s\n' "$KESTIL_DEMO_DIR"
[ -e "$KESTIL_DEMO_DIR/$1" ] && echo 'stand-in resolves'
for file in "$KESTIL_DEMO_DIR"/drop/* "$KESTIL_DEMO_DIR"/drop/.[!.]*; do
  [ -f "$file" ] && printf 'reveal file=%s\n' "${file##*/}"
done
exit 0
)");

QString valueAfter(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return QString();
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void demo_data();
    void demo();

private:
    // The demo starts a JACK server and clients named as those of every MIDI test, and the
    // window below opens JACK clients too: all of it under the machine-wide lock.
    JackFixture jack;
    std::unique_ptr<WindowFixture> fixture;
};

void TestDemo::initTestCase()
{
    QString error;
    QVERIFY2(jack.lockMachine(&error), qPrintable(error));
    // The settings home the script reads too; a window built once names the settings store.
    fixture = std::make_unique<WindowFixture>();
    fixture->make();
    fixture->destroy();
}

void TestDemo::cleanupTestCase()
{
    WindowFixture::settings().remove(MainWindow::revealNameSetting);
    fixture.reset();
    jack.stop();
}

void TestDemo::demo_data()
{
    QTest::addColumn<bool>("relative");    // the build folder given relative to the working folder
    QTest::addColumn<QVariant>("setting"); // the reveal setting; invalid: not set
    QTest::addColumn<QString>("revealName");

    QTest::newRow("build folder given relative, default name")
        << true << QVariant() << MainWindow::defaultRevealName;
    QTest::newRow("name from the settings") << false << QVariant("open.sesame") << "open.sesame";
    QTest::newRow("name that the settings store quotes")
        << false << QVariant(R"(my "notes", 2=\.opener)") << R"(my "notes", 2=\.opener)";
    QTest::newRow("empty setting: the default")
        << true << QVariant(QString()) << MainWindow::defaultRevealName;
}

void TestDemo::demo()
{
    QFETCH(bool, relative);
    QFETCH(QVariant, setting);
    QFETCH(QString, revealName);

    {
        QSettings settings = WindowFixture::settings();
        if (setting.isValid())
            settings.setValue(MainWindow::revealNameSetting, setting);
        else
            settings.remove(MainWindow::revealNameSetting);
    }
    // The script reads the setting as the program does.
    QCOMPARE(MainWindow::revealName(), revealName);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QProcess demo;
    const QString workingFolder = relative ? QFileInfo(buildFolder).absolutePath() : scratch.path();
    demo.setWorkingDirectory(workingFolder);
    demo.setProcessChannelMode(QProcess::SeparateChannels);
    demo.setChildProcessModifier([] {
        // The script stops its server and simulator when told to; it must be told when the test
        // ends early.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    const QString build =
        relative ? QDir(workingFolder).relativeFilePath(buildFolder) : buildFolder;
    if (relative)
        QVERIFY(QDir::isRelativePath(build));
    demo.start(QStringLiteral("bash"),
               {demoScript, build, QStringLiteral("sh"), QStringLiteral("-c"), probe,
                QStringLiteral("sh"), standIn});
    QVERIFY(demo.waitForStarted());
    QVERIFY2(demo.waitForFinished(demoTimeoutMs), "the demo did not end");
    const QString errors = QString::fromLocal8Bit(demo.readAllStandardError());
    const QStringList lines = QString::fromLocal8Bit(demo.readAllStandardOutput()).split('\n');
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, qPrintable(errors));

    const QString folder = valueAfter(lines, QStringLiteral("folder="));
    QVERIFY2(!folder.isEmpty(), qPrintable(lines.join('\n') + errors));
    QVERIFY2(lines.contains(QStringLiteral("stand-in resolves")), qPrintable(lines.join('\n')));
    QStringList revealFiles;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("reveal file=")))
            revealFiles.append(line.mid(QStringLiteral("reveal file=").size()));
    }
    QCOMPARE(revealFiles, QStringList{revealName});
    // The newcomer is told where the file is.
    const QString revealPath = QDir(folder).filePath(QStringLiteral("drop/") + revealName);
    QVERIFY2(lines.contains(QStringLiteral("demo:   ") + revealPath), qPrintable(lines.join('\n')));
    // And the demo cleans up after itself.
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
