/*
 * Drives flashing from the GUI thread. initialize loads the library, checks the FlashLoader
 * folder, registers the static callbacks and starts a CpWorker on a thread of its own; after that,
 * start, rearmDetection and startFlash queue work to the worker, and all of them do nothing until
 * initialize has succeeded. The worker's signals come back as queued slots, which use
 * operationInProgress, aborted, completionReported and the pending count to settle each flash into
 * a single flashComplete. The static callbacks run on the worker thread during library calls: they
 * scale progress with the statics the worker sets, and they watch the log text for USB loss, which
 * they turn into a queued onWorkerDeviceRemoved.
 */
#include "cubeprogrammercontroller.h"

#include "cpworker.h"
#include "cubeprogrammer_dynload_win.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QThread>

Q_LOGGING_CATEGORY(catCubeProg, "cubeprogrammer")

namespace {

#ifdef _WIN32
// %1 is the system error code of the most recent failed load, or 0 when none failed yet.
const QString loadFailed =
    QStringLiteral("Could not load CubeProgrammer/CubeProgrammer_API.dll (Windows error %1)");
#else
const QString loadFailed =
    QStringLiteral("Could not load CubeProgrammer/libCubeProgrammer_API.so (error %1)");
#endif
const QString loaderFolderMissing = QStringLiteral("FlashLoader directory not found: %1");
const QString deviceDisconnected = QStringLiteral("Device disconnected during flashing");
// Both are matched as substrings of the library's log lines in s_logMessage: the first ends a
// flash at once, the second only after it persists without progress.
const QString noDevice = QStringLiteral("LIBUSB_ERROR_NO_DEVICE");
const QString ioError = QStringLiteral("LIBUSB_ERROR_IO");
// IO errors with no progress for this long mean the device is gone rather than hiccuping.
constexpr qint64 ioErrorLossMs = 3000;

} // namespace

// Process-wide state: only the controller that initialised last receives the library's callbacks.
CubeProgrammerController *CubeProgrammerController::s_currentInstance = nullptr;
qint64 CubeProgrammerController::s_segmentSize = 0;
qint64 CubeProgrammerController::s_baseWritten = 0;
qint64 CubeProgrammerController::s_totalSize = 0;
// Atomic because startFlash writes these on the GUI thread while the callbacks write them on the
// worker thread.
std::atomic<bool> CubeProgrammerController::s_deviceLost{false};
std::atomic<qint64> CubeProgrammerController::s_firstIoErrorMs{0};

CubeProgrammerController::CubeProgrammerController(QObject *parent) : QObject(parent)
{
    // Registration lets FirmwarePackage travel as a Q_ARG through the queued doFlash call.
    qRegisterMetaType<FirmwarePackage>("FirmwarePackage");
}

CubeProgrammerController::~CubeProgrammerController()
{
    // Joins the worker thread before the controller goes away.
    stop();
}

QString CubeProgrammerController::resolveLoadersPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/CubeProgrammer/FlashLoader");
}

bool CubeProgrammerController::initialize()
{
    // After a success, repeated calls do nothing; after a failure, the whole sequence, including
    // the library load, is tried again.
    if (initialized)
        return true;

    if (!cubeprogrammer_dynload_init()) {
        lastError = loadFailed.arg(cubeprogrammer_dynload_last_error());
        qCCritical(catCubeProg).noquote() << lastError;
        return false;
    }

    const QString loadersPath = resolveLoadersPath();
    if (!QDir(loadersPath).exists()) {
        lastError = loaderFolderMissing.arg(loadersPath);
        qCCritical(catCubeProg).noquote() << lastError;
        return false;
    }
    // The temporary UTF-8 buffer lasts only until the end of this statement.
    setLoadersPath(loadersPath.toUtf8().constData());

    // Set before the callbacks are registered so that any callback already finds a receiver.
    s_currentInstance = this;
    setDisplayCallbacks({&CubeProgrammerController::s_initProgressBar,
                         &CubeProgrammerController::s_logMessage,
                         &CubeProgrammerController::s_loadBar});

    // The thread is a child of this object, but the worker is not; the worker is freed by
    // deleteLater when the thread's finished signal fires.
    workerThread = new QThread(this);
    worker = new CpWorker;
    worker->moveToThread(workerThread);
    // Queued explicitly because the worker emits from its own thread and these slots touch
    // GUI-thread state without locks.
    connect(worker, &CpWorker::deviceAdded, this, &CubeProgrammerController::onWorkerDeviceAdded,
            Qt::QueuedConnection);
    connect(worker, &CpWorker::deviceRemoved, this,
            &CubeProgrammerController::onWorkerDeviceRemoved, Qt::QueuedConnection);
    connect(worker, &CpWorker::executeSucceeded, this,
            &CubeProgrammerController::onWorkerExecuteSucceeded, Qt::QueuedConnection);
    connect(worker, &CpWorker::flashComplete, this,
            &CubeProgrammerController::onWorkerFlashComplete, Qt::QueuedConnection);
    connect(worker, &CpWorker::flashPhase, this, &CubeProgrammerController::onWorkerFlashPhase,
            Qt::QueuedConnection);
    connect(workerThread, &QThread::finished, worker, &QObject::deleteLater);
    workerThread->start(QThread::InheritPriority);

    initialized = true;
    qCInfo(catCubeProg) << "CubeProgrammerController initialised. Loaders:" << loadersPath;
    return true;
}

void CubeProgrammerController::start()
{
    if (initialized)
        QMetaObject::invokeMethod(worker, "startPolling", Qt::QueuedConnection);
}

void CubeProgrammerController::stop()
{
    // A stop without a successful initialize, or a second stop, does nothing.
    if (!initialized || !workerThread)
        return;
    QMetaObject::invokeMethod(worker, "stopPolling", Qt::QueuedConnection);
    workerThread->quit();
    // Blocks the GUI thread until the worker thread has finished, including any library call still
    // running on it.
    workerThread->wait();
    // The pointers are dropped, not deleted: the thread is freed with this object and the worker
    // by deleteLater.
    workerThread = nullptr;
    worker = nullptr;
    initialized = false;
    if (s_currentInstance == this)
        s_currentInstance = nullptr;
}

void CubeProgrammerController::rearmDetection()
{
    if (initialized && worker)
        QMetaObject::invokeMethod(worker, "forgetDevices", Qt::QueuedConnection);
}

bool CubeProgrammerController::startFlash(const FirmwarePackage &package, bool massErase)
{
    if (!initialized) {
        qCCritical(catCubeProg) << "startFlash refused: controller not initialised";
        return false;
    }
    if (operationInProgress) {
        qCCritical(catCubeProg) << "startFlash refused: a flash is already running";
        return false;
    }
    // These are reset on the GUI thread before doFlash is queued, so the worker's library calls
    // for this flash start from a clean loss state.
    aborted = false;
    completionReported = false;
    operationInProgress = true;
    s_deviceLost = false;
    s_firstIoErrorMs = 0;

    // The slot is named by string, so a misspelt slot or an unregistered type shows up as a false
    // return, not a compile error.
    if (!QMetaObject::invokeMethod(worker, "doFlash", Qt::QueuedConnection,
                                   Q_ARG(FirmwarePackage, package), Q_ARG(bool, massErase))) {
        qCCritical(catCubeProg) << "startFlash failed: could not queue doFlash";
        operationInProgress = false;
        return false;
    }
    // Counted only once the call is queued; onWorkerFlashComplete counts it back down.
    ++workerFlashesPending;
    return true;
}

bool CubeProgrammerController::abortFlash(const QString &reason)
{
    // Nothing is aborted once the flash has ended; DFUdetecter reads the false return as its cue
    // to end the flash itself.
    if (!operationInProgress)
        return false;
    qCWarning(catCubeProg) << "Aborting flash:" << reason;
    operationInProgress = false;
    // Makes the worker's later flashComplete for this flash silent.
    aborted = true;
    emit flashComplete(false, reason);
    return true;
}

void CubeProgrammerController::onWorkerExecuteSucceeded()
{
    // The flash was already reported as failed (aborted or device lost), or this success belongs
    // to an earlier flash: one result per flash.
    if (!operationInProgress || workerFlashesPending > 1) {
        qCWarning(catCubeProg) << "Late flash success ignored: the flash had already ended";
        return;
    }
    operationInProgress = false;
    // Makes the worker's following flashComplete for this flash silent, so no second result is
    // emitted.
    completionReported = true;
    emit flashComplete(true, QString());
}

void CubeProgrammerController::onWorkerFlashComplete(bool success, QString errorMessage)
{
    // Example: flash A is aborted and flash B started, so the count is 2. A's flashComplete
    // arrives, earlierFlash is true, the count drops to 1 and nothing else happens; B's result
    // then meets a count of 1 and is handled below.
    const bool earlierFlash = workerFlashesPending > 1;
    if (workerFlashesPending > 0)
        --workerFlashesPending;
    if (earlierFlash)
        return; // ended here long ago; the current flash's own result is still to come

    if (completionReported) {
        completionReported = false;
        return;
    }
    if (aborted) {
        aborted = false;
        return;
    }
    // Only a failure is emitted here; success reaches the owner through onWorkerExecuteSucceeded.
    if (operationInProgress) {
        operationInProgress = false;
        if (!success)
            emit flashComplete(false, errorMessage);
    }
}

void CubeProgrammerController::onWorkerDeviceAdded()
{
    deviceConnected = true;
    emit deviceAdded();
}

void CubeProgrammerController::onWorkerDeviceRemoved()
{
    // Also reached from reportDeviceLost through a queued call by name, which is why it is a slot.
    deviceConnected = false;
    if (operationInProgress) {
        qCWarning(catCubeProg) << "Device disconnected during flash — aborting";
        operationInProgress = false;
        aborted = true;
        emit flashComplete(false, deviceDisconnected);
    }
    emit deviceRemoved();
}

void CubeProgrammerController::onWorkerFlashPhase(QString phase)
{
    emit flashPhase(phase);
}

// Empty: progress is reported only through s_loadBar.
void CubeProgrammerController::s_initProgressBar() {}

void CubeProgrammerController::s_loadBar(int done, int total)
{
    // Any progress clears the IO error window, so only IO errors with no progress between them
    // build up toward ioErrorLossMs.
    s_firstIoErrorMs.exchange(0);
    if (total <= 0 || !s_currentInstance)
        return;
    // Scales the library's fraction to bytes of the current segment, offset by what earlier
    // segments wrote. Example: a segment of 4096, a base of 8192 and done 50 of 100 give written
    // 2048, reported as 10240 of s_totalSize.
    const qint64 written = s_segmentSize > 0 ? qint64(done) * s_segmentSize / total : done;
    const qint64 packageTotal = s_totalSize > 0 ? s_totalSize : total;
    // Emitted on the worker thread, so automatic connections to GUI-thread receivers are queued.
    emit s_currentInstance->flashProgress(static_cast<qint32>(s_baseWritten + written),
                                          static_cast<qint32>(packageTotal));
}

void CubeProgrammerController::s_logMessage(int, const char16_t *text)
{
    // A null text becomes an empty line, which takes the last branch and resets the IO window.
    const QString line = text ? QString::fromUtf16(text) : QString();
    if (line.contains(noDevice)) {
        reportDeviceLost(line);
    } else if (line.contains(ioError)) {
        if (s_deviceLost)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 first = 0;
        // The first IO error stores its time through a compare-exchange from 0; later ones measure
        // from it. Example: the first at 1000 ms, the next at 2500 ms only waits, and one at 4000
        // ms (3000 elapsed) reports the loss.
        if (s_firstIoErrorMs.compare_exchange_strong(first, now)) {
            qCWarning(catCubeProg)
                << "Transient USB IO error, waiting for progress:" << line.trimmed();
        } else if (now - first >= ioErrorLossMs) {
            reportDeviceLost(line);
        }
    } else {
        // Any other log line also ends the IO error window.
        s_firstIoErrorMs = 0;
        qCDebug(catCubeProg).noquote() << line;
    }
}

void CubeProgrammerController::reportDeviceLost(const QString &text)
{
    // The exchange lets the loss be reported once per flash; startFlash clears the flag.
    if (s_deviceLost.exchange(true))
        return;
    qCWarning(catCubeProg) << "Device lost during operation:" << text.trimmed();
    // Queued by name to the GUI thread, where onWorkerDeviceRemoved ends the flash.
    if (s_currentInstance)
        QMetaObject::invokeMethod(s_currentInstance, "onWorkerDeviceRemoved", Qt::QueuedConnection);
}
