#pragma once

#include "kestilrecords.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <atomic>

Q_DECLARE_LOGGING_CATEGORY(catCubeProg)

class CpWorker;
class QThread;

// The GUI-thread face of flashing: binds the programming library, gives it its loaders path and
// callbacks, runs CpWorker on a thread of its own and turns the worker's results into one stream
// of signals, one flashComplete per flash. It also ends a flash as soon as the library's log says
// the USB device is gone.
class CubeProgrammerController : public QObject
{
    Q_OBJECT

public:
    explicit CubeProgrammerController(QObject *parent = nullptr);
    ~CubeProgrammerController() override;

    bool initialize();
    void start();
    void stop();
    void rearmDetection();
    bool startFlash(const FirmwarePackage &package, bool massErase);
    bool abortFlash(const QString &reason);

    bool isInitialized() const { return initialized; }
    bool isDeviceConnected() const { return deviceConnected; }
    bool isOperationInProgress() const { return operationInProgress; }

    static QString resolveLoadersPath();

    QString lastError;

    // The library's callbacks: plain functions, called on the worker thread during library calls.
    static void s_initProgressBar();
    static void s_logMessage(int kind, const char16_t *text);
    static void s_loadBar(int done, int total);
    static void reportDeviceLost(const QString &text);

    // Shared with the worker, which sets them before the library call whose progress they scale.
    static CubeProgrammerController *s_currentInstance;
    static qint64 s_segmentSize;
    static qint64 s_baseWritten;
    static qint64 s_totalSize;
    static std::atomic<bool> s_deviceLost;
    static std::atomic<qint64> s_firstIoErrorMs;

signals:
    void deviceAdded();
    void deviceRemoved();
    void flashProgress(int written, int total);
    void flashComplete(bool success, QString errorMessage);
    void flashPhase(QString phase);

private slots:
    void onWorkerExecuteSucceeded();
    void onWorkerFlashComplete(bool success, QString errorMessage);
    void onWorkerDeviceAdded();
    void onWorkerDeviceRemoved();
    void onWorkerFlashPhase(QString phase);

private:
    QThread *workerThread = nullptr;
    CpWorker *worker = nullptr;
    bool initialized = false;
    bool deviceConnected = false;
    bool operationInProgress = false;
    bool completionReported = false;
    bool aborted = false;
    // Flashes handed to the worker whose flashComplete has not come back. Above 1, the result
    // that arrives belongs to an earlier flash that was already ended here (aborted or lost).
    int workerFlashesPending = 0;
};
