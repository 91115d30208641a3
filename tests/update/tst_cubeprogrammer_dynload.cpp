// The programming library binding, each set-up in a child process of its own: the binding's
// state lives for the whole process.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

// Holds one probe run. exitCode stays -1 when the probe did not finish in time, and then lines is
// empty.
struct ProbeRun
{
    QStringList lines; // stdout "key=value" lines, in order
    QString errors;    // stderr
    int exitCode = -1;

    // Returns every value of the key, in print order. The match includes the '=', so "init" does
    // not pick up "initialize=" or "initialized=" lines.
    QStringList values(const QString &key) const
    {
        QStringList out;
        for (const QString &line : lines) {
            if (line.startsWith(key + u'='))
                out.append(line.mid(key.size() + 1));
        }
        return out;
    }
};

// Runs the probe copy that sits in the given folder. Because the probe looks for the library
// beside itself, the folder chooses the setup. After 60 s the process is killed and an empty run
// with exit code -1 is returned.
ProbeRun runProbe(const QString &folder, const QStringList &args,
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(folder + QStringLiteral("/cubeprogrammer_probe"), args);
    ProbeRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    // SkipEmptyParts drops the empty piece after the final newline. A line such as "left=" is not
    // empty, so it is kept and gives the value "".
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The root folder of the setups, given by the build. Each setup is a subfolder named in the cases
// below.
const QString setups = QStringLiteral(KESTIL_PROBE_SETUPS);

} // namespace

class TestCubeProgrammerDynload : public QObject
{
    Q_OBJECT

private slots:
    void missingLibraryIsReportedAndRetried();
    void fileThatIsNotALibrary();
    void missingExportFailsEveryCall();
    void exportBoundWhileMissingStaysUnbound();
    void loadsWithDependencyBesideIt();
    void controllerInitialisationTexts_data();
    void controllerInitialisationTexts();
    void shortTemporaryWriteLeavesNoFile();
};

void TestCubeProgrammerDynload::missingLibraryIsReportedAndRetried()
{
    const ProbeRun run = runProbe(setups + "/missing", {"load-twice"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("init"), QStringList({"0", "0"}));
    QCOMPARE(run.values("last_error"), QStringList{QString::number(ENOENT)});
    QCOMPARE(run.values("massErase"), QStringList({"-1", "-1"}));
    QCOMPARE(run.values("getDfuDeviceList"), QStringList{"-1"});

    // Three lines per attempt: both init calls try again, and so does the first call of each of
    // the four wrappers used (the second massErase no longer looks: it was bound once).
    const QString path = setups + "/missing/CubeProgrammer/libCubeProgrammer_API.so";
    QCOMPARE(run.errors.count("[cubeprogrammer_dynload] dlopen failed\n"), 6);
    QCOMPARE(run.errors.count("  path : " + path + "\n"), 6);
    // Every report carries the loader's error number, here ENOENT, followed by its text.
    QCOMPARE(run.errors.count(QStringLiteral("  error: %1 - ").arg(ENOENT)), 6);
    // The Linux build's reports name the .so path only, with none of the other platform's wording.
    QVERIFY2(!run.errors.contains(".dll") && !run.errors.contains("Windows"),
             qPrintable(run.errors));
}

void TestCubeProgrammerDynload::fileThatIsNotALibrary()
{
    const ProbeRun run = runProbe(setups + "/notlib", {"load-twice"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("init"), QStringList({"0", "0"}));
    // A file that exists but is not a library still fails to load. Its nonzero code is the same
    // one printed in the stderr report.
    QVERIFY(run.values("last_error").value(0).toUInt() != 0);
    QVERIFY2(run.errors.contains("  error: " + run.values("last_error").value(0) + " - "),
             qPrintable(run.errors));
    // The loader's own text says what is wrong with the file.
    QVERIFY2(run.errors.contains("libCubeProgrammer_API.so:"), qPrintable(run.errors));
}

void TestCubeProgrammerDynload::missingExportFailsEveryCall()
{
    // In this setup the library loads (init 1, last_error 0) but lacks the massErase export. Only
    // that wrapper fails, on every call, the other wrappers still work, and nothing is printed on
    // stderr.
    const ProbeRun run = runProbe(setups + "/noerase", {"load-twice"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("init"), QStringList({"1", "1"}));
    QCOMPARE(run.values("last_error"), QStringList{"0"});
    QCOMPARE(run.values("massErase"), QStringList({"-1", "-1"}));
    QCOMPARE(run.values("getDfuDeviceList"), QStringList{"0"});
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
}

void TestCubeProgrammerDynload::exportBoundWhileMissingStaysUnbound()
{
    const ProbeRun run = runProbe(setups + "/late", {"late-load", KESTIL_STANDIN_DIR});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("init"), QStringList({"0", "1"}));
    // A later success keeps the old failure's code.
    QCOMPARE(run.values("last_error"),
             QStringList({QString::number(ENOENT), QString::number(ENOENT)}));
    QCOMPARE(run.values("massErase"), QStringList({"-1", "-1"}));
    // getDfuDeviceList is first called after the successful init, so it binds and succeeds, unlike
    // massErase, which was bound while the library was missing.
    QCOMPARE(run.values("getDfuDeviceList"), QStringList{"0"});
}

void TestCubeProgrammerDynload::loadsWithDependencyBesideIt()
{
    // The stand-in carries no search path of its own: it loads only if its folder is searched.
    const ProbeRun run = runProbe(QCoreApplication::applicationDirPath(), {"load-twice"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("init"), QStringList({"1", "1"}));
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
}

void TestCubeProgrammerDynload::controllerInitialisationTexts_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("lastError");

    // The texts differ in their paths: the missing library is named by its relative path, while
    // the FlashLoader folder is named by its absolute path.
    QTest::newRow("no library")
        << "missing"
        << QStringLiteral("Could not load CubeProgrammer/libCubeProgrammer_API.so (error %1)")
               .arg(ENOENT);
    QTest::newRow("no FlashLoader folder")
        << "noloader"
        << "FlashLoader directory not found: " + setups + "/noloader/CubeProgrammer/FlashLoader";
}

void TestCubeProgrammerDynload::controllerInitialisationTexts()
{
    QFETCH(QString, setup);
    QFETCH(QString, lastError);
    // The row's setup picks which probe copy runs.
    const ProbeRun run = runProbe(setups + u'/' + setup, {"controller-init"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("initialize"), QStringList{"0"});
    QCOMPARE(run.values("lastError"), QStringList{lastError});
    QCOMPARE(run.values("initialized"), QStringList{"0"});
    // After a failed initialize, isInitialized is false and startFlash is refused.
    QCOMPARE(run.values("startFlash"), QStringList{"0"});
}

void TestCubeProgrammerDynload::shortTemporaryWriteLeavesNoFile()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Unix, QDir::tempPath follows TMPDIR, so the probe's temporary files land in this fresh
    // folder and any leftover can be seen from both sides.
    env.insert("TMPDIR", temp.path());
    const ProbeRun run = runProbe(QCoreApplication::applicationDirPath(), {"short-write"}, env);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.values("success"), QStringList{"0"});
    QCOMPARE(run.values("error"), QStringList{"Failed to write temporary firmware file"});
    QCOMPARE(run.values("disconnect"), QStringList{"1"});
    QCOMPARE(run.values("downloadFile"), QStringList{"0"});
    // A list with one empty string: the "left" line was printed and named no file.
    QCOMPARE(run.values("left"), QStringList{""});
    QVERIFY(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestCubeProgrammerDynload)
#include "tst_cubeprogrammer_dynload.moc"
