/*
 * Tests the Windows driver installer's static functions through FakePlatform, which hands out
 * scripted answers for the device list, per-device status, folders and the elevated tool run, and
 * records each request. The device-state tests feed USB id lists and status records and check both
 * the verdict and which ids were queried. The package-search tests place driver files in an
 * InstallTree, a temporary tree whose application folder sits deep enough that every relative
 * candidate stays inside it. The install tests script start, wait and exit-code results, then
 * check the returned code, the user text, the log lines and that each handle was closed. Log lines
 * are declared with ignoreMessage before each call, so a test both silences them and fails if one
 * does not appear.
 */
#include "windriverinstaller.h"
#include "windriverplatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

// The id of a matching device, and the base for derived ids: the rows below show that a match
// needs the full prefix at the start of the id and that letter case is ignored.
const QString dfuId = QStringLiteral("USB\\VID_0483&PID_DF11\\205E3372414B");
// What the fake hands out as the started tool's handle.
WinDriverPlatform::ProcessHandle const fakeProcess = reinterpret_cast<void *>(0x1234);

// Stands in for the operating system and records what the installer asked of it.
class FakePlatform : public WinDriverPlatform
{
public:
    // When false, presentUsbDeviceIds fails, which the query-failure rows expect to read as no
    // device present.
    bool listOk = true;
    std::vector<std::wstring> ids;
    // Keyed by the exact wide id; an id missing from the map is answered as not located (see
    // deviceStatus).
    std::map<std::wstring, DeviceStatus> statuses;
    // Every id asked about, in order, so tests can prove that ids which do not match are never
    // queried and that only the first match is.
    std::vector<std::wstring> statusQueries;

    // Both folders are converted to wide strings on each call; an empty windows value tests the
    // installer's fallback folder.
    QString appFolder;
    QString windows;

    // Scripted outcomes for the elevated start, the wait and the exit-code read.
    bool startOk = true;
    std::uint32_t startError = 0;
    WaitResult waitResult = WaitResult::Exited;
    bool exitCodeOk = true;
    std::uint32_t code = 0;

    // Counters and the captured call data checked after installDriver returns.
    int starts = 0;
    QString startedProgram;
    QString startedArguments;
    int waits = 0;
    std::uint32_t waitTimeout = 0;
    int exitCodeReads = 0;
    std::vector<ProcessHandle> closed;

    bool presentUsbDeviceIds(std::vector<std::wstring> &out) override
    {
        if (!listOk)
            return false;
        out = ids;
        return true;
    }

    DeviceStatus deviceStatus(const std::wstring &instanceId) override
    {
        statusQueries.push_back(instanceId);
        // An exact map lookup, so the lower-case row only matches because deviceState stores each
        // id exactly as it is spelt in the row.
        const auto found = statuses.find(instanceId);
        if (found != statuses.end())
            return found->second;
        // An unknown id yields LocateFailed with result 13, the value the locate-failure log line
        // repeats.
        DeviceStatus unknown;
        unknown.query = DeviceStatus::Query::LocateFailed;
        unknown.result = 13;
        return unknown;
    }

    std::wstring executableFolder() override { return appFolder.toStdWString(); }
    std::wstring windowsFolder() override { return windows.toStdWString(); }

    bool startElevated(const std::wstring &program, const std::wstring &arguments,
                       ProcessHandle &process, std::uint32_t &error) override
    {
        ++starts;
        startedProgram = QString::fromStdWString(program);
        startedArguments = QString::fromStdWString(arguments);
        // On failure the error is passed back and no handle is set, so the installer has nothing
        // to wait on or close.
        if (!startOk) {
            error = startError;
            return false;
        }
        // waitForExit and exitCode answer only for this handle; any other value gets Failed or
        // false.
        process = fakeProcess;
        return true;
    }

    WaitResult waitForExit(ProcessHandle process, std::uint32_t timeoutMs) override
    {
        ++waits;
        waitTimeout = timeoutMs;
        return process == fakeProcess ? waitResult : WaitResult::Failed;
    }

    bool exitCode(ProcessHandle process, std::uint32_t &out) override
    {
        ++exitCodeReads;
        if (!exitCodeOk || process != fakeProcess)
            return false;
        out = code;
        return true;
    }

    // Each closed handle is kept, so installResult can check that each handle received is closed
    // exactly once.
    void closeProcess(ProcessHandle process) override { closed.push_back(process); }
};

// A status whose bits include 0x400 carries a problem code; a negative argument keeps only 0x8,
// meaning no problem. For example, problemStatus(28) gives bits 0x408 with code 28, and
// problemStatus(-1) gives bits 0x8.
WinDriverPlatform::DeviceStatus problemStatus(int problem)
{
    WinDriverPlatform::DeviceStatus status;
    if (problem >= 0) {
        status.statusBits = 0x400 | 0x8;
        status.problemCode = std::uint32_t(problem);
    } else {
        status.statusBits = 0x8;
    }
    return status;
}

// Builds <root>/a/b/c/app as the application folder, so every candidate lies inside root.
struct InstallTree
{
    // Deleted with the tree at the end of each test.
    QTemporaryDir root;
    QString appFolder;

    InstallTree()
    {
        // Four levels below root: candidate 5 climbs three levels from app to root/a, so it is
        // still inside root.
        appFolder = root.path() + QStringLiteral("/a/b/c/app");
        QDir().mkpath(appFolder);
    }

    QString candidate(int number, bool developer = true) const
    {
        // The number is 1-based and follows the developer list order checked in candidateOrder.
        return WinDriverInstaller::driverPackageCandidates(appFolder, developer).at(number - 1);
    }

    QString place(int number)
    {
        const QString path = candidate(number);
        // Creates the parent folders that the relative candidate path names.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // The tests only need a file at this path; its content is not checked here.
        file.write("[Version]\n");
        // Returned cleaned and with native separators, the form driverPackagePath results are
        // compared against.
        return QDir::toNativeSeparators(QDir::cleanPath(path));
    }
};

} // namespace

class TestWinDriverInstaller : public QObject
{
    Q_OBJECT

private slots:
    void supportedOnlyOnWindows();
    void splitIdList_data();
    void splitIdList();
    void deviceState_data();
    void deviceState();
    void deviceStateOnlyFirstMatchDecides_data();
    void deviceStateOnlyFirstMatchDecides();
    void deviceStateQueryFailures_data();
    void deviceStateQueryFailures();
    void candidateOrder();
    void packagePath_data();
    void packagePath();
    void packagePathFollowsBuildOption();
    void installResult_data();
    void installResult();
    void installWithoutPackage();
    void installRunsSystemTool();
    void installIgnoresWindirEnvironment();
};

void TestWinDriverInstaller::supportedOnlyOnWindows()
{
#ifdef _WIN32
    QVERIFY(WinDriverInstaller::isSupportedPlatform());
#else
    QVERIFY(!WinDriverInstaller::isSupportedPlatform());
    // Nothing to ask the system for here.
    QCOMPARE(WinDriverInstaller::dfuDeviceState(), int(WinDriverInstaller::DFU_NOT_PRESENT));
#endif
}

void TestWinDriverInstaller::splitIdList_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QStringList>("expected");

    // The length is given explicitly so the embedded NULs stay in the string: NUL-separated ids
    // ended by an empty entry, so "A\0BC\0\0" gives "A" and "BC".
    QTest::newRow("two ids") << QString::fromUtf16(u"A\0BC\0\0", 7) << QStringList{"A", "BC"};
    QTest::newRow("empty list") << QString::fromUtf16(u"\0", 1) << QStringList{};
    // Parsing stops at the first empty entry, so the "B" after the double NUL is dropped.
    QTest::newRow("stops at the first empty text")
        << QString::fromUtf16(u"A\0\0B\0\0", 7) << QStringList{"A"};
    // Without a final NUL, the characters up to the buffer's end still form the last id.
    QTest::newRow("unterminated list stays in the buffer")
        << QString::fromUtf16(u"A\0BC", 4) << QStringList{"A", "BC"};
}

void TestWinDriverInstaller::splitIdList()
{
    QFETCH(QString, buffer);
    QFETCH(QStringList, expected);

    const std::wstring wide = buffer.toStdWString();
    QStringList ids;
    // The size bounds the parser, so it never reads past the buffer.
    for (const std::wstring &id : WinDriverPlatform::splitIdList(wide.data(), wide.size()))
        ids << QString::fromStdWString(id);
    QCOMPARE(ids, expected);
}

void TestWinDriverInstaller::deviceState_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("problem"); // -1: no problem reported
    // Expected state as a number: the rows show 0 for no device, 1 for a driver in place and 2 for
    // a missing driver.
    QTest::addColumn<int>("expected");

    const QStringList others{QStringLiteral("USB\\VID_046D&PID_C52B\\5&1"),
                             QStringLiteral("USB\\ROOT_HUB30\\4&2")};
    QTest::newRow("no USB devices") << QStringList{} << -1 << 0;
    // Problem 28 is ignored here because none of these ids match, so no status is read.
    QTest::newRow("other devices only") << others << 28 << 0;
    // The product id is one character short, so the prefix does not match.
    QTest::newRow("shorter product id is another device")
        << QStringList{QStringLiteral("USB\\VID_0483&PID_DF1")} << 28 << 0;
    QTest::newRow("id must begin with the prefix")
        << QStringList{QStringLiteral("HID\\USB\\VID_0483&PID_DF11\\1")} << 28 << 0;
    QTest::newRow("no problem") << (others + QStringList{dfuId}) << -1 << 1;
    // Matching ignores case, and the status stored under the lower-case id decides.
    QTest::newRow("lower-case id counts") << QStringList{dfuId.toLower()} << 28 << 2;
    QTest::newRow("problem 28 is missing driver") << QStringList{dfuId} << 28 << 2;
    QTest::newRow("problem 1 is missing driver") << QStringList{dfuId} << 1 << 2;
    // Only some problem codes count as a missing driver: 1 and 28 do, 10 does not.
    QTest::newRow("problem 10 is a driver in place") << QStringList{dfuId} << 10 << 1;
}

void TestWinDriverInstaller::deviceState()
{
    QFETCH(QStringList, ids);
    QFETCH(int, problem);
    QFETCH(int, expected);

    FakePlatform platform;
    for (const QString &id : ids) {
        platform.ids.push_back(id.toStdWString());
        // Every id in the row gets the same status.
        platform.statuses[id.toStdWString()] = problemStatus(problem);
    }
    // The debug line is logged only when the verdict is a missing driver.
    if (expected == WinDriverInstaller::DFU_DRIVER_MISSING)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^DFU device present without a "
                                                            "driver, problem code \\d+$"));
    QCOMPARE(WinDriverInstaller::dfuDeviceState(platform), expected);
    // A matching device is queried exactly once, and a list without a match is never queried.
    QCOMPARE(platform.statusQueries.size(), expected == 0 ? size_t(0) : size_t(1));
}

void TestWinDriverInstaller::deviceStateOnlyFirstMatchDecides_data()
{
    QTest::addColumn<int>("firstProblem");
    QTest::addColumn<int>("secondProblem");
    QTest::addColumn<int>("expected");

    QTest::newRow("first missing, second served") << 28 << -1 << 2;
    QTest::newRow("first served, second missing") << -1 << 28 << 1;
}

void TestWinDriverInstaller::deviceStateOnlyFirstMatchDecides()
{
    QFETCH(int, firstProblem);
    QFETCH(int, secondProblem);
    QFETCH(int, expected);

    FakePlatform platform;
    // Both ids match: the first by appending to dfuId, the second only through case-insensitive
    // matching.
    const std::wstring first = (dfuId + QStringLiteral("1")).toStdWString();
    const std::wstring second = QStringLiteral("usb\\vid_0483&pid_df11\\2").toStdWString();
    platform.ids = {L"USB\\VID_046D&PID_C52B\\5&1", first, second};
    platform.statuses[first] = problemStatus(firstProblem);
    platform.statuses[second] = problemStatus(secondProblem);
    if (expected == WinDriverInstaller::DFU_DRIVER_MISSING)
        QTest::ignoreMessage(QtDebugMsg, "DFU device present without a driver, problem code 28");

    QCOMPARE(WinDriverInstaller::dfuDeviceState(platform), expected);
    // Only the first match is queried, so the second one's status never affects the verdict.
    QCOMPARE(platform.statusQueries, std::vector<std::wstring>{first});
}

void TestWinDriverInstaller::deviceStateQueryFailures_data()
{
    QTest::addColumn<bool>("listOk");
    QTest::addColumn<int>("query");
    QTest::addColumn<uint>("statusBits");
    QTest::addColumn<uint>("problemCode");

    using Query = WinDriverPlatform::DeviceStatus::Query;
    // A failed step still leaves problem data that must not be read.
    QTest::newRow("device list fails") << false << int(Query::Ok) << 0x400u << 28u;
    QTest::newRow("node not located") << true << int(Query::LocateFailed) << 0x400u << 28u;
    QTest::newRow("status query fails") << true << int(Query::StatusFailed) << 0x400u << 28u;
    // Problem code 28 with bits 0x8 alone: without bit 0x400 the code is not read, so the driver
    // counts as in place.
    QTest::newRow("problem code without the problem bit") << true << int(Query::Ok) << 0x8u << 28u;
}

void TestWinDriverInstaller::deviceStateQueryFailures()
{
    QFETCH(bool, listOk);
    QFETCH(int, query);
    QFETCH(uint, statusBits);
    QFETCH(uint, problemCode);

    FakePlatform platform;
    platform.listOk = listOk;
    platform.ids = {dfuId.toStdWString()};
    WinDriverPlatform::DeviceStatus status;
    status.query = WinDriverPlatform::DeviceStatus::Query(query);
    status.result = 13;
    status.statusBits = statusBits;
    status.problemCode = problemCode;
    platform.statuses[dfuId.toStdWString()] = status;
    // Only a locate failure is logged, quoting the id and the result.
    if (status.query == WinDriverPlatform::DeviceStatus::Query::LocateFailed)
        QTest::ignoreMessage(
            QtDebugMsg,
            "CM_Locate_DevNodeW failed for \"USB\\\\VID_0483&PID_DF11\\\\205E3372414B\" result 13");

    // Only a listed device whose query succeeded counts as having its driver; every failed step
    // reads as no device, for example "status query fails" expects DFU_NOT_PRESENT.
    const int expected = status.query == WinDriverPlatform::DeviceStatus::Query::Ok && listOk
                             ? WinDriverInstaller::DFU_DRIVER_OK
                             : WinDriverInstaller::DFU_NOT_PRESENT;
    QCOMPARE(WinDriverInstaller::dfuDeviceState(platform), expected);
}

void TestWinDriverInstaller::candidateOrder()
{
    // The candidates are joined as plain strings and keep their ".." segments; no file system is
    // involved.
    const QString app = QStringLiteral("/opt/kestil");
    const QStringList installed{
        app + "/drivers/stm32_dfu/STM32Bootloader.inf",
        app + "/../drivers/stm32_dfu/STM32Bootloader.inf",
        app + "/../drivers/win/stm32_dfu/STM32Bootloader.inf",
    };
    // A release search has three candidates; the developer search adds two deeper ones after them.
    QCOMPARE(WinDriverInstaller::driverPackageCandidates(app, false), installed);
    const QStringList developer =
        installed + QStringList{app + "/../../drivers/win/stm32_dfu/STM32Bootloader.inf",
                                app + "/../../../drivers/win/stm32_dfu/STM32Bootloader.inf"};
    QCOMPARE(WinDriverInstaller::driverPackageCandidates(app, true), developer);
}

void TestWinDriverInstaller::packagePath_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<bool>("developer");
    // For example, "third beats fourth and fifth" places files 3, 4 and 5 and expects 3, the
    // earliest present one in list order.
    QTest::addColumn<int>("expected"); // candidate number, 0 for none

    QTest::newRow("nothing anywhere") << QList<int>{} << true << 0;
    QTest::newRow("first beats the rest") << QList<int>{1, 2, 3, 4, 5} << false << 1;
    QTest::newRow("second beats the third") << QList<int>{2, 3} << false << 2;
    QTest::newRow("third beats fourth and fifth") << QList<int>{3, 4, 5} << true << 3;
    // The release search stops at candidate 3, so files 4 and 5 alone give no result.
    QTest::newRow("fourth skipped in a release build") << QList<int>{4, 5} << false << 0;
    QTest::newRow("fourth found in a developer build") << QList<int>{4, 5} << true << 4;
    QTest::newRow("fifth found in a developer build") << QList<int>{5} << true << 5;
}

void TestWinDriverInstaller::packagePath()
{
    QFETCH(QList<int>, present);
    QFETCH(bool, developer);
    QFETCH(int, expected);

    InstallTree tree;
    QVERIFY(tree.root.isValid());
    QString expectedPath;
    for (int number : present) {
        const QString placed = tree.place(number);
        QVERIFY(!placed.isEmpty());
        if (number == expected)
            expectedPath = placed;
    }
    FakePlatform platform;
    // Native separators test that the search accepts the platform's own spelling of the folder.
    platform.appFolder = QDir::toNativeSeparators(tree.appFolder);
    // The warning is expected only when no candidate exists, and ignoreMessage then requires it.
    if (expected == 0)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Bundled driver package not found, looked into"));

    const QString path = WinDriverInstaller::driverPackagePath(platform, developer);
    QCOMPARE(path, expectedPath);
    // A found path must be absolute and free of ".." segments, cleaned like the value place()
    // returned.
    if (!path.isEmpty()) {
        QVERIFY(QFileInfo(path).isAbsolute());
        QVERIFY(!path.contains(QStringLiteral("..")));
    }
}

void TestWinDriverInstaller::packagePathFollowsBuildOption()
{
    InstallTree tree;
    QVERIFY(tree.root.isValid());
    // Only candidate 4 exists, so it is found exactly when the build enables the developer search.
    const QString fourth = tree.place(4);
    FakePlatform platform;
    platform.appFolder = tree.appFolder;
    if (!WinDriverInstaller::developerDriverSearch())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Bundled driver package not found, looked into"));

    // Without the flag, driverPackagePath follows developerDriverSearch().
    QCOMPARE(WinDriverInstaller::driverPackagePath(platform),
             WinDriverInstaller::developerDriverSearch() ? fourth : QString());
}

void TestWinDriverInstaller::installResult_data()
{
    QTest::addColumn<bool>("startOk");
    QTest::addColumn<uint>("startError");
    QTest::addColumn<bool>("timesOut");
    QTest::addColumn<bool>("exitCodeOk");
    QTest::addColumn<uint>("exitCode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLog");

    // A starting value that the successful exits leave as it is, showing that they write no
    // message.
    const QString unchanged = QStringLiteral("left alone");
    // Columns: start succeeds, start error, wait times out, exit code readable, exit code,
    // expected result, user text, log line.
    QTest::newRow("elevation declined")
        << false << 1223u << false << true << 0u << 3 << "Installation cancelled."
        << "Driver installation cancelled by the user";
    QTest::newRow("start fails") << false << 2u << false << true << 0u << 4
                                 << "Could not start the driver installer (error 2)."
                                 << "ShellExecuteEx failed, error 2";
    QTest::newRow("time-out") << true << 0u << true << true << 0u << 4
                              << "The driver installer did not finish in time."
                              << "pnputil did not finish in time";
    QTest::newRow("exit 0") << true << 0u << false << true << 0u << 0 << unchanged
                            << "pnputil exited with code 0";
    QTest::newRow("exit 3010 needs a restart") << true << 0u << false << true << 3010u << 1
                                               << unchanged << "pnputil exited with code 3010";
    QTest::newRow("exit 5") << true << 0u << false << true << 5u << 4
                            << "The driver installer reported the error 5."
                            << "pnputil exited with code 5";
    // An unreadable code is reported as the largest 32-bit value.
    QTest::newRow("exit code unreadable") << true << 0u << false << false << 0u << 4
                                          << "The driver installer reported the error 4294967295."
                                          << "pnputil exited with code 4294967295";
}

void TestWinDriverInstaller::installResult()
{
    QFETCH(bool, startOk);
    QFETCH(uint, startError);
    QFETCH(bool, timesOut);
    QFETCH(bool, exitCodeOk);
    QFETCH(uint, exitCode);
    QFETCH(int, expected);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLog);

    InstallTree tree;
    QVERIFY(tree.root.isValid());
    QVERIFY(!tree.place(1).isEmpty());
    FakePlatform platform;
    platform.appFolder = tree.appFolder;
    // No tool file exists under this folder, so the System32 path is used without checking the
    // tool.
    platform.windows = tree.root.path();
    platform.startOk = startOk;
    platform.startError = startError;
    platform.waitResult =
        timesOut ? WinDriverPlatform::WaitResult::TimedOut : WinDriverPlatform::WaitResult::Exited;
    platform.exitCodeOk = exitCodeOk;
    platform.code = exitCode;

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Installing driver: "));
    // A time-out or a start failure other than a declined elevation (1223) logs a warning; all
    // other outcomes log at info level. For example, "start fails" with error 2 warns, while
    // "elevation declined" logs info.
    const bool warns = timesOut || (!startOk && startError != 1223);
    QTest::ignoreMessage(warns ? QtWarningMsg : QtInfoMsg, qPrintable(expectedLog));

    QString text = QStringLiteral("left alone");
    QCOMPARE(WinDriverInstaller::installDriver(platform, text), expected);
    QCOMPARE(text, expectedText);

    QCOMPARE(platform.starts, 1);
    // A failed start is never waited on.
    QCOMPARE(platform.waits, startOk ? 1 : 0);
    // Every handle received is closed exactly once, also when the tool is left running.
    const std::vector<WinDriverPlatform::ProcessHandle> closed =
        startOk ? std::vector<WinDriverPlatform::ProcessHandle>{fakeProcess}
                : std::vector<WinDriverPlatform::ProcessHandle>{};
    QCOMPARE(platform.closed, closed);
    // The exit code is read only after the tool has exited; a time-out leaves the tool running and
    // the code unread.
    QCOMPARE(platform.exitCodeReads, startOk && !timesOut ? 1 : 0);
}

void TestWinDriverInstaller::installWithoutPackage()
{
    InstallTree tree;
    QVERIFY(tree.root.isValid());
    FakePlatform platform;
    platform.appFolder = tree.appFolder;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Bundled driver package not found, looked into"));

    QString text;
    // With no package found, the installer returns before starting anything.
    QCOMPARE(WinDriverInstaller::installDriver(platform, text),
             int(WinDriverInstaller::INSTALL_NO_PACKAGE));
    QCOMPARE(text, QStringLiteral("The driver package was not found next to the application."));
    QCOMPARE(platform.starts, 0);
}

void TestWinDriverInstaller::installRunsSystemTool()
{
    InstallTree tree;
    QVERIFY(tree.root.isValid());
    // Candidate 2 contains "..", so the argument check below also shows that the path passed to
    // the tool is cleaned.
    const QString package = tree.place(2);
    FakePlatform platform;
    platform.appFolder = tree.appFolder;
    const QString windows = tree.root.path() + QStringLiteral("/Windows");
    platform.windows = QDir::toNativeSeparators(windows);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Installing driver: "));
    QTest::ignoreMessage(QtInfoMsg, "pnputil exited with code 0");

    QString text;
    QCOMPARE(WinDriverInstaller::installDriver(platform, text), 0);
    QCOMPARE(platform.startedProgram,
             QDir::toNativeSeparators(windows + QStringLiteral("/System32/pnputil.exe")));
    // The package path is quoted, so folders with spaces survive the command line.
    QCOMPARE(platform.startedArguments, "/add-driver \"" + package + "\" /install");
    // The wait allows two minutes, 120000 ms.
    QCOMPARE(platform.waitTimeout, std::uint32_t(120000));

    // Where the 64-bit tool shows through "sysnative", that one is taken.
    QVERIFY(QDir().mkpath(windows + QStringLiteral("/sysnative")));
    // An existing file under sysnative is preferred over System32.
    QFile sysnative(windows + QStringLiteral("/sysnative/pnputil.exe"));
    QVERIFY(sysnative.open(QIODevice::WriteOnly));
    sysnative.close();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Installing driver: "));
    QTest::ignoreMessage(QtInfoMsg, "pnputil exited with code 0");
    QCOMPARE(WinDriverInstaller::installDriver(platform, text), 0);
    QCOMPARE(platform.startedProgram,
             QDir::toNativeSeparators(windows + QStringLiteral("/sysnative/pnputil.exe")));

    // A system that cannot name its folder leaves the standard place.
    platform.windows.clear();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Installing driver: "));
    QTest::ignoreMessage(QtInfoMsg, "pnputil exited with code 0");
    QCOMPARE(WinDriverInstaller::installDriver(platform, text), 0);
    QCOMPARE(platform.startedProgram, QDir::toNativeSeparators("C:/Windows/System32/pnputil.exe"));
}

void TestWinDriverInstaller::installIgnoresWindirEnvironment()
{
    InstallTree tree;
    QVERIFY(tree.root.isValid());
    QVERIFY(!tree.place(1).isEmpty());
    // A planted tool the environment points at must not be run as administrator.
    const QString planted = tree.root.path() + QStringLiteral("/planted");
    QVERIFY(QDir().mkpath(planted + QStringLiteral("/sysnative")));
    QVERIFY(QDir().mkpath(planted + QStringLiteral("/System32")));
    for (const char *tool : {"/sysnative/pnputil.exe", "/System32/pnputil.exe"}) {
        QFile file(planted + QLatin1String(tool));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Saved so the variable can be restored right after the call, before any QCOMPARE; a failing
    // compare returns early and would leave the planted folder set for later tests.
    const QByteArray saved = qgetenv("windir");
    const bool hadWindir = qEnvironmentVariableIsSet("windir");
    qputenv("windir", QFile::encodeName(planted));

    FakePlatform platform;
    platform.appFolder = tree.appFolder;
    // The platform's Windows folder decides where the tool is taken from, whatever windir says.
    platform.windows = QDir::toNativeSeparators("C:/Windows");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Installing driver: "));
    QTest::ignoreMessage(QtInfoMsg, "pnputil exited with code 0");
    QString text;
    const int result = WinDriverInstaller::installDriver(platform, text);

    if (hadWindir)
        qputenv("windir", saved);
    else
        qunsetenv("windir");
    QCOMPARE(result, 0);
    QVERIFY2(!platform.startedProgram.startsWith(QDir::toNativeSeparators(planted)),
             qPrintable(platform.startedProgram));
    QCOMPARE(platform.startedProgram, QDir::toNativeSeparators("C:/Windows/System32/pnputil.exe"));
}

// The tests need no GUI, only an event loop and an application object.
QTEST_GUILESS_MAIN(TestWinDriverInstaller)
#include "tst_windriverinstaller.moc"
