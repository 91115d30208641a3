// Child process for the binding's process-wide cases: each run starts with nothing loaded. It is
// copied into folders that hold a broken, partial or missing library beside it and prints what
// it saw as "key=value" lines.

#include "cpworker.h"
#include "cubeprogrammer_dynload_win.h"
#include "cubeprogrammercontroller.h"
#include "standincontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

namespace {

// Flushes after every line so that what was printed reaches the parent even if the process ends
// abnormally later, for example during the short-write scenario.
void print(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Numbers and bools go through the text form; a bool prints as 0 or 1, which is what the test
// compares against.
void print(const char *key, long long value)
{
    print(key, QString::number(value));
}

// Copies recursively and stops at the first entry that fails. QFile::copy does not overwrite an
// existing file, so the target is expected to be fresh. The result of mkpath is not checked; a
// folder that could not be made shows up as a failing copy.
bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &info : source.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = to + u'/' + info.fileName();
        if (info.isDir() ? !copyFolder(info.filePath(), target)
                         : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

// Loads twice; both calls must try (and report) again.
int loadTwice()
{
    // Two init calls with nothing between them. The test expects both to print the same value, so
    // a failed load is tried again instead of being remembered.
    print("init", cubeprogrammer_dynload_init());
    print("init", cubeprogrammer_dynload_init());
    print("last_error", cubeprogrammer_dynload_last_error());
    // The second massErase shows whether the wrapper keeps what its first call found.
    print("massErase", massErase(nullptr));
    print("massErase", massErase(nullptr));
    // Each wrapper used here is called at least once, so every one of them reports its own first
    // load attempt on stderr.
    DfuDeviceEntry *list = nullptr;
    print("getDfuDeviceList", getDfuDeviceList(&list, 0xDF11, 0x0483));
    deleteInterfaceList();
    disconnect();
    return 0;
}

// massErase is bound while the library is missing, then the library arrives.
int lateLoad(const QString &source)
{
    // This is the folder beside the probe's own executable where the library is looked for, so the
    // folder the probe runs from picks the setup.
    const QString folder = QCoreApplication::applicationDirPath() + "/CubeProgrammer";
    // Cleared first, so massErase meets a missing library whatever an earlier run left behind.
    QDir(folder).removeRecursively();
    print("massErase", massErase(nullptr));
    print("init", cubeprogrammer_dynload_init());
    print("last_error", cubeprogrammer_dynload_last_error());
    // Exit code 2 (not 0) makes the test's exit-code check fail when the copy went wrong.
    if (!copyFolder(source, folder))
        return 2;
    print("init", cubeprogrammer_dynload_init());
    print("last_error", cubeprogrammer_dynload_last_error());
    print("massErase", massErase(nullptr));
    DfuDeviceEntry *list = nullptr;
    print("getDfuDeviceList", getDfuDeviceList(&list, 0xDF11, 0x0483));
    deleteInterfaceList();
    // Removed again so that the setup folder is left as the case found it.
    QDir(folder).removeRecursively();
    return 0;
}

int controllerInit()
{
    // In every setup the test uses, initialize fails. rearmDetection and stop are then called on
    // the uninitialised controller, and startFlash with an empty package must be refused.
    CubeProgrammerController controller;
    print("initialize", controller.initialize());
    print("lastError", controller.lastError);
    controller.rearmDetection();
    controller.stop();
    print("initialized", controller.isInitialized());
    FirmwarePackage package;
    print("startFlash", controller.startFlash(package, false));
    return 0;
}

// A file size limit makes the temporary firmware file fall short; nothing may stay behind.
int shortWrite()
{
    // The 64 KiB segment is sixteen times the 4096-byte limit, so its temporary file cannot be
    // written in full.
    constexpr rlim_t fileLimit = 4096;
    constexpr int segmentBytes = 64 * 1024;
    // By default SIGXFSZ ends the process. Ignoring it turns the oversized write into a short
    // write that the controller must report.
    std::signal(SIGXFSZ, SIG_IGN);
    CubeProgrammerController controller;
    if (!controller.initialize())
        return 2;
    StandinControl standin;
    standin.reset();
    // With exactly one device the flash gets past device selection and connection. The test
    // expects one disconnect and no download.
    standin.setDevices("USB1");

    const rlimit limit{fileLimit, fileLimit};
    // The limit is set only after set-up, so that only the flash's own file writes run into it.
    setrlimit(RLIMIT_FSIZE, &limit);

    FirmwarePackage package;
    package.segments.append({0x08000000, QByteArray(segmentBytes, 'x'), {}, {}});
    QEventLoop loop;
    // Connected before startFlash, so a result emitted straight away is not missed.
    QObject::connect(&controller, &CubeProgrammerController::flashComplete, &loop,
                     [&](bool success, const QString &error) {
                         print("success", success);
                         print("error", error);
                         loop.quit();
                     });
    // After 20 s the loop quits without a result. The probe then prints no success line and the
    // test fails instead of hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    controller.startFlash(package, false);
    loop.exec();
    controller.stop();
    print("disconnect", standin.callCount("disconnect"));
    print("downloadFile", standin.callCount("downloadFile"));
    // Lists the firmware temporary files still in the temp folder as one comma-joined value. The
    // value is empty when none are left.
    print(
        "left",
        QDir(QDir::tempPath()).entryList({QStringLiteral("nivlen_fw_*")}, QDir::Files).join(u','));
    return 0;
}

} // namespace

// The scenario comes from the first argument; late-load also takes the source folder of the
// library as the second. Exit code 2 marks an unknown scenario or a failed set-up.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString scenario = args.value(1);
    if (scenario == "load-twice")
        return loadTwice();
    if (scenario == "late-load")
        return lateLoad(args.value(2));
    if (scenario == "controller-init")
        return controllerInit();
    if (scenario == "short-write")
        return shortWrite();
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
}
