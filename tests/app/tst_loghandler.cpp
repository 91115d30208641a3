/*
 * Starts a helper child and the program itself as separate processes, with HOME, the XDG folders
 * and TMPDIR pointed into a fresh temporary folder, then reads the log files they leave. The child
 * takes step words: "install" first, then pairs such as "info hello", plus "path" to print the log
 * file path, "wait" to block on a line from stdin, and steps for threads, nesting, fatal and
 * at-exit messages. Tests cover where logs go (the data folder, else the temporary folder, else
 * nowhere), the file name, the "[hh:mm:ss]" line format, whole lines under threads and re-entry,
 * and logging at exit. A test that changes data or tmp must do so before starting a child, since
 * the environment is built then.
 */
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Log folders the child is expected to use, below XDG_DATA_HOME and below TMPDIR respectively.
const QString appFolder = QStringLiteral("/Nivlen Controllers/Nivlen Configurator/logs");
const QString tempFolder = QStringLiteral("/NivlenConfigurator/logs");
// Captures the eight date digits and the six time digits of a log file name: eight digits, an
// underscore, six digits, then .txt.
const QRegularExpression fileNamePattern(QStringLiteral("^(\\d{8})_(\\d{6})\\.txt$"));
// "[hh:mm:ss]" then the rest of the line.
const QRegularExpression linePattern(QStringLiteral("^\\[(\\d\\d):(\\d\\d):(\\d\\d)\\](.*)$"));
// Upper bound in milliseconds for every wait on a child or the program.
constexpr int waitMs = 30000;

} // namespace

// init runs before each test function, so every test gets its own temporary folder and fresh data
// and tmp paths.
class TestLogHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void firstMessageCreatesFolderAndFile();
    void lineFormat_data();
    void lineFormat();
    void fallsBackToTempFolder();
    void noUsableFolderWritesNothing_data();
    void noUsableFolderWritesNothing();
    void retriesUntilAFolderIsUsable();
    void fatalLineIsWrittenBeforeAbort();
    void threadsNeverInterleave();
    void messageInsideTheHandler_data();
    void messageInsideTheHandler();
    void runsInTheSameSecondShareTheFile();
    void runsInDifferentSecondsGetTheirOwnFile();
    void messagesAtExit_data();
    void messagesAtExit();
    void programLogsItsStart();
    void programRunsWithoutLogFolder();

private:
    QProcessEnvironment childEnvironment() const;
    // The program's, whose MIDI link finds no JACK (tests/support/nojack.cpp).
    QProcessEnvironment programEnvironment() const;
    // The QProcess is parented to the test object and is started but not waited on; by default the
    // child's stderr is forwarded to the test's.
    QProcess *startChild(const QStringList &steps,
                         QProcess::ProcessChannelMode mode = QProcess::ForwardedErrorChannel);
    // True only if the child ends within waitMs, normally, with the expected exit code; the
    // process object is deleted either way.
    bool runChild(const QStringList &steps, int expectedExitCode = 0);
    QString dataLogs() const { return dir->path() + QStringLiteral("/data") + appFolder; }
    QString tempLogs() const { return tmp + tempFolder; }
    // Every log file anywhere under the test's folders.
    QStringList allLogFiles() const;
    // Splits a file into lines without their line breaks; an unreadable file gives an empty list.
    static QList<QByteArray> fileLines(const QString &path);
    // Blocks folder creation below `name` by putting a plain file there.
    QString blocker(const QString &name) const;
    // Blocks the log folder inside the (existing) temporary folder.
    bool blockTempLogs() const;

    std::unique_ptr<QTemporaryDir> dir;
    QString data;
    QString tmp;
};

void TestLogHandler::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Each run gets its own home, config, runtime and temporary folders, so no log or setting from
    // outside leaks in.
    for (const char *sub : {"home", "config", "runtime", "tmp"})
        QVERIFY(QDir(dir->path()).mkpath(QLatin1String(sub)));
    // Qt expects the runtime folder to be accessible by its owner only, hence owner read, write
    // and execute alone.
    QVERIFY(QFile::setPermissions(dir->path() + QStringLiteral("/runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The children create the log folders themselves.
    data = dir->path() + QStringLiteral("/data");
    // tmp, unlike data, already exists after init.
    tmp = dir->path() + QStringLiteral("/tmp");
}

QProcessEnvironment TestLogHandler::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir->path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir->path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // The offscreen platform lets the children run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QProcessEnvironment TestLogHandler::programEnvironment() const
{
    QProcessEnvironment env = childEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NOJACK_PATH));
    // Under AddressSanitizer its runtime would have to come before the preloaded library.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // The option is appended with ':' to any existing options. An empty value becomes
    // "verify_asan_link_order=0", and "detect_leaks=1" becomes
    // "detect_leaks=1:verify_asan_link_order=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

QProcess *TestLogHandler::startChild(const QStringList &steps, QProcess::ProcessChannelMode mode)
{
    auto *child = new QProcess(this);
    // The environment is built now from the current data and tmp, which is why tests change those
    // before calling this.
    child->setProcessEnvironment(childEnvironment());
    child->setProcessChannelMode(mode);
    child->start(QStringLiteral(LOGCHILD_PATH), steps);
    return child;
}

bool TestLogHandler::runChild(const QStringList &steps, int expectedExitCode)
{
    QProcess *child = startChild(steps);
    const bool ok = child->waitForFinished(waitMs) && child->exitStatus() == QProcess::NormalExit &&
                    child->exitCode() == expectedExitCode;
    delete child;
    return ok;
}

QStringList TestLogHandler::allLogFiles() const
{
    QStringList files;
    QDirIterator it(dir->path(), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting full paths puts the files of one folder in file-name order, which for these
    // timestamped names is time order.
    files.sort();
    return files;
}

QList<QByteArray> TestLogHandler::fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For example, "a\nb\n" splits into "a", "b" and an empty part; the empty last part is
    // dropped, leaving two lines.
    QList<QByteArray> lines = file.readAll().split('\n');
    // The last line ends with a line break too.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Creates an empty file at dir/name and returns the path of a child of it. No folder can be made
// below a plain file, so a log folder under that path can never be created. Returns an empty
// string if the file cannot be made.
QString TestLogHandler::blocker(const QString &name) const
{
    const QString path = dir->path() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    return path + QStringLiteral("/below");
}

// Makes a plain file where the folder holding the temporary logs folder would go, so that folder
// cannot be created; returns whether the file was made.
bool TestLogHandler::blockTempLogs() const
{
    QFile file(tmp + QStringLiteral("/NivlenConfigurator"));
    return file.open(QIODevice::WriteOnly);
}

void TestLogHandler::firstMessageCreatesFolderAndFile()
{
    // The log folder must not exist before the first message, so the child has to make it.
    QVERIFY(!QDir(dataLogs()).exists());
    // The one-second margins on each side allow for the file being named at a second boundary.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // path prints the log file's full path on stdout, which is compared with the file found below.
    QProcess *child = startChild({"install", "info", "Nivlen Configurator starting", "path"});
    QVERIFY(child->waitForFinished(waitMs));
    QCOMPARE(child->exitCode(), 0);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    const QFileInfo info(files.first());
    QCOMPARE(info.absolutePath(), dataLogs());
    QCOMPARE(QString::fromUtf8(child->readAllStandardOutput()).trimmed(), info.absoluteFilePath());

    const QRegularExpressionMatch name = fileNamePattern.match(info.fileName());
    QVERIFY2(name.hasMatch(), qPrintable(info.fileName()));
    // The date and time captures join into yyyyMMddHHmmss for parsing.
    const QDateTime stamp = QDateTime::fromString(name.captured(1) + name.captured(2),
                                                  QStringLiteral("yyyyMMddHHmmss"));
    // before is rounded down to its whole second, since the name carries no milliseconds.
    QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after,
             qPrintable(info.fileName()));

    const QList<QByteArray> lines = fileLines(files.first());
    QCOMPARE(lines.size(), 1);
    const QRegularExpressionMatch line = linePattern.match(QString::fromUtf8(lines.first()));
    QVERIFY2(line.hasMatch(), lines.first().constData());
    QCOMPARE(line.captured(4),
             QStringLiteral("[INFO][default]: Nivlen Configurator starting (:0)"));
    // The file is named by the first message, whose own time is the same second or just after.
    const QTime lineTime(line.captured(1).toInt(), line.captured(2).toInt(),
                         line.captured(3).toInt());
    // secsTo compares times of day, so lineTime must be 0 or 1 second after the stamp.
    QVERIFY2(stamp.time().secsTo(lineTime) == 0 || stamp.time().secsTo(lineTime) == 1,
             lines.first().constData());
}

void TestLogHandler::lineFormat_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("info") << "info"
                          << "hello"
                          << "[INFO][default]: hello (:0)";
    QTest::newRow("debug") << "debug"
                           << "hello"
                           << "[DEBG][default]: hello (:0)";
    QTest::newRow("warning") << "warn"
                             << "hello"
                             << "[WARN][default]: hello (:0)";
    QTest::newRow("critical") << "crit"
                              << "hello"
                              << "[CRIT][default]: hello (:0)";
    // A message type the handler does not know gets an empty level between the brackets.
    QTest::newRow("unknown type has an empty level") << "unknown"
                                                     << "hello"
                                                     << "[][default]: hello (:0)";
    QTest::newRow("non-ASCII kept in UTF-8")
        << "info" << QString::fromUtf8("Intro — Ünïcødé ♪")
        << QString::fromUtf8("[INFO][default]: Intro — Ünïcødé ♪ (:0)");
    // %1 and %2 come through as written, so the text is not treated as a format string.
    QTest::newRow("percent signs are not place holders")
        << "info"
        << "50%1 of a%2Fb.kbf"
        << "[INFO][default]: 50%1 of a%2Fb.kbf (:0)";
    // The value step logs the text in quotes after "File: ".
    QTest::newRow("value is quoted") << "value"
                                     << "C:/fw/kestil.kbf"
                                     << "[INFO][default]: File: \"C:/fw/kestil.kbf\" (:0)";
    // The line break inside the value is written as the two characters backslash and n, so the
    // file still holds a single line.
    QTest::newRow("newline in a value cannot forge a line")
        << "value"
        << "a.kbf\n[12:00:00][INFO][default]: forged (:0)"
        << "[INFO][default]: File: \"a.kbf\\n[12:00:00][INFO][default]: forged (:0)\" (:0)";
}

void TestLogHandler::lineFormat()
{
    QFETCH(QString, step);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QVERIFY(runChild({"install", step, text}));
    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    const QList<QByteArray> lines = fileLines(files.first());
    QCOMPARE(lines.size(), 1);
    // Byte for byte: the text must come out as UTF-8.
    QCOMPARE(lines.first().mid(10), expected.toUtf8());
    QVERIFY2(linePattern.match(QString::fromUtf8(lines.first())).hasMatch(),
             lines.first().constData());
}

void TestLogHandler::fallsBackToTempFolder()
{
    // XDG_DATA_HOME now lies below a plain file, so only the temporary folder is usable.
    data = blocker(QStringLiteral("data-blocker"));
    QVERIFY(!data.isEmpty());
    QVERIFY(runChild({"install", "info", "hello"}));

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(QFileInfo(files.first()).absolutePath(), tempLogs());
    QCOMPARE(fileLines(files.first()).size(), 1);
}

void TestLogHandler::noUsableFolderWritesNothing_data()
{
    QTest::addColumn<bool>("tempFolderExists");
    QTest::newRow("log folder blocked in the temporary folder") << true;
    QTest::newRow("temporary folder missing") << false;
}

void TestLogHandler::noUsableFolderWritesNothing()
{
    QFETCH(bool, tempFolderExists);
    // An empty temporary folder must not turn the fallback into a folder at the root.
    const QString rootFallback = QStringLiteral("/NivlenConfigurator");
    const bool rootFallbackExisted = QFileInfo::exists(rootFallback);

    // Both folders are made unusable: the data folder always, and the temporary one by a blocking
    // file or by pointing TMPDIR at a folder that does not exist.
    data = blocker(QStringLiteral("data-blocker"));
    if (tempFolderExists)
        QVERIFY(blockTempLogs());
    else
        tmp = dir->path() + QStringLiteral("/no-such-folder");
    QProcess *child = startChild({"install", "info", "one", "warn", "two", "path"});
    QVERIFY(child->waitForFinished(waitMs));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    // path printing nothing shows no log file was opened.
    QCOMPARE(child->readAllStandardOutput().trimmed(), QByteArray());
    QCOMPARE(allLogFiles(), QStringList());
    if (!rootFallbackExisted)
        QVERIFY(!QFileInfo::exists(rootFallback));
}

void TestLogHandler::retriesUntilAFolderIsUsable()
{
    data = blocker(QStringLiteral("data-blocker"));
    QVERIFY(blockTempLogs());
    // "path" prints (nothing) once "lost" went nowhere, then the child waits for a line.
    QProcess *child = startChild({"install", "info", "lost", "path", "wait", "info", "kept"});
    // waitForReadyRead returns once path has printed, and by then the child has handled lost.
    QVERIFY(child->waitForReadyRead(waitMs));
    QCOMPARE(allLogFiles(), QStringList());

    // Removing the blocking file lets the next message create the temporary log folder.
    QVERIFY(QFile::remove(tmp + QStringLiteral("/NivlenConfigurator")));
    // The line ends the wait step.
    child->write("\n");
    QVERIFY(child->waitForFinished(waitMs));
    QCOMPARE(child->exitCode(), 0);

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(QFileInfo(files.first()).absolutePath(), tempLogs());
    const QList<QByteArray> lines = fileLines(files.first());
    QCOMPARE(lines.size(), 1);
    // lost was not held back for later: kept is the only line.
    QVERIFY2(lines.first().endsWith("]: kept (:0)"), lines.first().constData());
}

void TestLogHandler::fatalLineIsWrittenBeforeAbort()
{
    QProcess *child = startChild({"install", "info", "before", "fatal", "flash failed"});
    QVERIFY(child->waitForFinished(waitMs));
    // A fatal message aborts the child, which QProcess reports as a crash exit.
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    const QList<QByteArray> lines = fileLines(files.first());
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).endsWith("[INFO][default]: before (:0)"), lines.at(0).constData());
    // The fatal line is complete in the file despite the abort, with level FATL.
    QCOMPARE(lines.at(1).mid(10), QByteArray("[FATL][default]: flash failed (:0)"));
}

void TestLogHandler::threadsNeverInterleave()
{
    constexpr int threadCount = 4;
    constexpr int lineCount = 5000;
    QVERIFY(
        runChild({"install", "threads", QString::number(threadCount), QString::number(lineCount)}));

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    const QList<QByteArray> lines = fileLines(files.first());
    // 4 threads of 5000 lines each give 20000 lines, none lost.
    QCOMPARE(lines.size(), threadCount * lineCount);

    // Each line must name its thread, its line number and 64 copies of the thread's letter, 'a'
    // for thread 0 up to 'd' for thread 3. A line torn or mixed with another fails the pattern or
    // the letter check.
    const QRegularExpression pattern(
        QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]\\[INFO\\]\\[default\\]: thread (\\d) line "
                       "(\\d+) ([a-d])\\3{63} \\(:0\\)$"));
    // next holds, per thread, the line number expected next.
    QList<int> next(threadCount, 0);
    for (const QByteArray &bytes : lines) {
        const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(bytes));
        QVERIFY2(m.hasMatch(), bytes.constData());
        const int thread = m.captured(1).toInt();
        QVERIFY(thread < threadCount);
        QCOMPARE(m.captured(3), QString(QLatin1Char('a' + thread)));
        // Each thread's lines arrive whole and in order.
        QCOMPARE(m.captured(2).toInt(), next[thread]);
        ++next[thread];
    }
}

void TestLogHandler::messageInsideTheHandler_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<QByteArray>>("expected");

    // Logged through Qt while the handler is still busy, inner never reaches the file. Handed
    // straight to the handler, it is written after outer.
    QTest::newRow("through Qt's logging")
        << "nested" << QList<QByteArray>{"[INFO][default]: outer (:0)"};
    QTest::newRow("handed to the handler")
        << "nested-direct"
        << QList<QByteArray>{"[INFO][default]: outer (:0)", "[WARN][default]: inner (:0)"};
}

void TestLogHandler::messageInsideTheHandler()
{
    QFETCH(QString, step);
    QFETCH(QList<QByteArray>, expected);

    // "inner" is logged on the same thread while the handler makes the log folder for "outer".
    QProcess *child = startChild({"install", step, "inner", "info", "outer", "info", "after"},
                                 QProcess::SeparateChannels);
    // A deadlock in the handler would hang the child, so it is killed before the test fails rather
    // than left running.
    const bool finished = child->waitForFinished(waitMs);
    if (!finished)
        child->kill();
    QVERIFY2(finished, "the child hung");
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 1);
    QList<QByteArray> texts;
    for (const QByteArray &line : fileLines(files.first()))
        texts << line.mid(10);
    // after must follow, showing the handler still works once the nested message is dealt with.
    expected << "[INFO][default]: after (:0)";
    QCOMPARE(texts, expected);
}

void TestLogHandler::runsInTheSameSecondShareTheFile()
{
    // Two runs started together almost always fall in the same second; retry the rare straddle.
    bool shared = false;
    for (int attempt = 0; attempt < 5 && !shared; ++attempt) {
        // Each attempt starts with no log folder, so the file count reflects this attempt only.
        QDir(dataLogs()).removeRecursively();
        QProcess *first = startChild({"install", "info", "run A"});
        QProcess *second = startChild({"install", "info", "run B"});
        QVERIFY(first->waitForFinished(waitMs));
        QVERIFY(second->waitForFinished(waitMs));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(second->exitCode(), 0);

        QList<QByteArray> texts;
        const QStringList files = allLogFiles();
        for (const QString &file : files) {
            for (const QByteArray &line : fileLines(file))
                texts << line.mid(10);
        }
        // The two runs may write in either order, so their lines are sorted before comparing.
        std::sort(texts.begin(), texts.end());
        QCOMPARE(texts,
                 QList<QByteArray>({"[INFO][default]: run A (:0)", "[INFO][default]: run B (:0)"}));
        // The lines must be right on every attempt; only sharing one file may need another try.
        shared = files.size() == 1;
    }
    QVERIFY2(shared, "the two runs never met in one second");
}

void TestLogHandler::runsInDifferentSecondsGetTheirOwnFile()
{
    QVERIFY(runChild({"install", "info", "run A"}));
    const QStringList firstFiles = allLogFiles();
    QCOMPARE(firstFiles.size(), 1);
    // Wait until the clock has moved past the first file's second.
    const QString firstName = QFileInfo(firstFiles.first()).fileName();
    // Names are fixed-width digits, so comparing them as strings compares times. The loop polls
    // every 50 ms until the current second's name sorts after the first file's.
    while (QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss'.txt'")) <=
           firstName)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QVERIFY(runChild({"install", "info", "run B"}));

    const QStringList files = allLogFiles();
    QCOMPARE(files.size(), 2);
    // The first file is unchanged and sorts first; each file holds only its own run's line.
    QCOMPARE(files.first(), firstFiles.first());
    QCOMPARE(fileLines(files.at(0)).size(), 1);
    QVERIFY(fileLines(files.at(0)).first().endsWith("run A (:0)"));
    QCOMPARE(fileLines(files.at(1)).size(), 1);
    QVERIFY(fileLines(files.at(1)).first().endsWith("run B (:0)"));
}

void TestLogHandler::messagesAtExit_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("file open: the exit message is written")
        << QStringList{"install", "info", "running", "atexit", "closing"}
        << QList<QByteArray>{"[INFO][default]: running (:0)", "[INFO][default]: closing (:0)"};
    // With nothing logged before exit, the message from the static destructor is dropped, so no
    // line appears anywhere.
    QTest::newRow("nothing logged yet: the exit message is dropped")
        << QStringList{"install", "atexit", "closing"} << QList<QByteArray>{};
}

void TestLogHandler::messagesAtExit()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<QByteArray>, expected);

    // The child logs from a static destructor, after Qt's own statics are gone: it must neither
    // crash nor write a broken line.
    QVERIFY(runChild(steps));
    const QStringList files = allLogFiles();
    QList<QByteArray> texts;
    for (const QString &file : files) {
        for (const QByteArray &line : fileLines(file)) {
            // Every line, including one written at exit, must be whole.
            QVERIFY2(linePattern.match(QString::fromUtf8(line)).hasMatch(), line.constData());
            texts << line.mid(10);
        }
    }
    QCOMPARE(texts, expected);
}

void TestLogHandler::programLogsItsStart()
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    // The program's output goes straight to the test's output.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(PROGRAM_PATH));
    QVERIFY(program.waitForStarted(waitMs));

    // The second line names the file, so once it is there the start is logged.
    QList<QByteArray> lines;
    QStringList files;
    // The comma expression rereads the file list and the lines on each poll and keeps the last
    // values for the checks below. It waits until there is one file with at least two lines.
    QTRY_VERIFY_WITH_TIMEOUT((files = allLogFiles(),
                              files.size() == 1 && (lines = fileLines(files.first())).size() >= 2),
                             waitMs);
    // The program must still be running after logging its start; terminate then asks it to quit.
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(waitMs));

    QCOMPARE(QFileInfo(files.first()).absolutePath(), dataLogs());
    QVERIFY2(linePattern.match(QString::fromUtf8(lines.at(0))).hasMatch(), lines.at(0).constData());
    QCOMPARE(lines.at(0).mid(10), QByteArray("[INFO][default]: Nivlen Configurator starting (:0)"));
    QCOMPARE(QString::fromUtf8(lines.at(1).mid(10)),
             QStringLiteral("[INFO][default]: Log file: \"%1\" (:0)").arg(files.first()));
}

void TestLogHandler::programRunsWithoutLogFolder()
{
    data = blocker(QStringLiteral("data-blocker"));
    QVERIFY(blockTempLogs());
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(PROGRAM_PATH));
    QVERIFY(program.waitForStarted(waitMs));

    // Still up after its start-up messages had nowhere to go.
    QVERIFY(!program.waitForFinished(3000));
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(allLogFiles(), QStringList());
    program.terminate();
    QVERIFY(program.waitForFinished(waitMs));
    // terminate sends SIGTERM on Unix, and QProcess reports an exit by signal as a crash exit.
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
}

// No GUI application object is needed here; the logging under test runs in the child processes.
QTEST_GUILESS_MAIN(TestLogHandler)
#include "tst_loghandler.moc"
