/*
 * Detects boards in USB DFU mode and flashes firmware to them. A timer compares each new device
 * list with the one from the previous tick and emits a signal for every index that appeared or
 * vanished. doFlash runs a whole flash in one blocking call: it requires exactly one device,
 * connects with retries, optionally mass-erases, writes each segment through a temporary file at
 * the segment's address, then starts execution. While it runs, the flashing flag makes polls
 * return at once. The static counters on CubeProgrammerController are reset and advanced as
 * segments are written. Every path that lists devices ends with deleteInterfaceList().
 */
#include "cpworker.h"

#include "cubeprogrammer_dynload_win.h"
#include "cubeprogrammercontroller.h"

#include <QDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

namespace {

constexpr int pollIntervalMs = 1000;
constexpr int dfuProductId = 0xDF11;
constexpr int dfuVendorId = 0x0483;
// With three attempts and a 500 ms pause before each retry, a board that never answers costs two
// pauses, 1000 ms, before the flash fails.
constexpr int connectAttempts = 3;
constexpr int connectRetryDelayMs = 500;
constexpr quint32 startAddress = 0x08000000;
// Bounds the index scan, so a record whose ten bytes hold no NUL still yields a ten-character
// string.
constexpr int indexBytes = 10;

// QTemporaryFile replaces the XXXXXX with a unique part, and this is appended to the system temp
// path.
const QString tempTemplate = QStringLiteral("/nivlen_fw_XXXXXX.bin");
const QString phaseErasing = QStringLiteral("Erasing flash");
const QString phaseWriting = QStringLiteral("Writing");

} // namespace

CpWorker::CpWorker(QObject *parent) : QObject(parent), pollTimer(new QTimer(this))
{
    pollTimer->setInterval(pollIntervalMs);
    connect(pollTimer, &QTimer::timeout, this, &CpWorker::onPollTimer);
}

QString CpWorker::indexText(const DfuDeviceEntry &entry)
{
    int length = 0;
    // Stops at the first NUL or after ten bytes, so index bytes "AB\0..." give "AB".
    while (length < indexBytes && entry.usbIndex[length] != '\0')
        ++length;
    return QString::fromLatin1(entry.usbIndex, length);
}

void CpWorker::startPolling()
{
    pollTimer->start();
}

void CpWorker::stopPolling()
{
    pollTimer->stop();
}

void CpWorker::forgetDevices()
{
    // After clearing, the next poll reports every present device as newly added.
    if (knownDevices.isEmpty())
        return;
    qCInfo(catCubeProg) << "Forgetting known DFU devices — detection re-armed";
    knownDevices.clear();
}

// The caller frees the list with deleteInterfaceList() whatever the count.
QStringList CpWorker::listDevices(DfuDeviceEntry **list, int *count)
{
    *list = nullptr;
    *count = ::getDfuDeviceList(list, dfuProductId, dfuVendorId);
    QStringList devices;
    // A zero or negative count, or a null list, gives an empty result.
    if (*count >= 1 && *list) {
        for (int i = 0; i < *count; ++i)
            devices.append(indexText((*list)[i]));
    }
    return devices;
}

void CpWorker::onPollTimer()
{
    // While a flash runs, knownDevices keeps its pre-flash contents, so the first poll afterwards
    // compares against those.
    if (flashing)
        return;

    DfuDeviceEntry *list = nullptr;
    int count = 0;
    const QStringList current = listDevices(&list, &count);

    for (const QString &device : current) {
        if (!knownDevices.contains(device)) {
            qCInfo(catCubeProg) << "DFU device appeared:" << device;
            // The signals carry no index, so one is emitted for each device that changed.
            emit deviceAdded();
        }
    }
    for (const QString &device : std::as_const(knownDevices)) {
        if (!current.contains(device)) {
            qCInfo(catCubeProg) << "DFU device disappeared:" << device;
            emit deviceRemoved();
        }
    }
    // Replacing the set means each appearance or disappearance is reported once.
    knownDevices = current;
    ::deleteInterfaceList();
}

QString CpWorker::writeFirmwareToTempFile(const QByteArray &data) const
{
    QTemporaryFile file(QDir::tempPath() + tempTemplate);
    // The file must outlive this object so downloadFile can read it by path; the caller deletes
    // it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    // A short write would leave a partial image behind that nothing else removes.
    const bool complete = file.write(data) == data.size() && file.flush();
    const QString path = file.fileName();
    file.close();
    // Checking the error after close also catches failures that only surface when the file is
    // closed.
    if (!complete || file.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return {};
    }
    return path;
}

void CpWorker::endFlash(bool success, const QString &errorMessage)
{
    // The flag is cleared before the signal, so polling already works again when handlers run.
    flashing = false;
    emit flashComplete(success, errorMessage);
}

void CpWorker::doFlash(FirmwarePackage pkg, bool massErase)
{
    flashing = true;
    CubeProgrammerController::s_deviceLost = false;
    CubeProgrammerController::s_firstIoErrorMs = 0;

    DfuDeviceEntry *list = nullptr;
    int count = 0;
    const QStringList devices = listDevices(&list, &count);
    if (devices.isEmpty()) {
        endFlash(false, QStringLiteral("No DFU device found"));
        ::deleteInterfaceList();
        return;
    }
    // Any board with the same chip looks alike in DFU mode: writing "the first one" could
    // write a board the user did not mean to update.
    if (devices.size() > 1) {
        qCWarning(catCubeProg) << "Flash refused, DFU devices present:" << devices.join(u',');
        endFlash(false, QStringLiteral("More than one DFU device found (%1): connect only the "
                                       "board to update")
                            .arg(devices.size()));
        ::deleteInterfaceList();
        return;
    }

    int result = -1;
    for (int attempt = 1; attempt <= connectAttempts; ++attempt) {
        if (attempt > 1)
            QThread::msleep(connectRetryDelayMs);
        // The copy is made on each attempt because the call takes a writable buffer that it might
        // alter.
        QByteArray index = devices.first().toLatin1(); // fresh, writable, NUL-terminated
        result = ::connectDfuBootloader(index.data());
        if (result == 0)
            break;
        qCWarning(catCubeProg) << "connectDfuBootloader attempt" << attempt
                               << "failed, result:" << result;
    }
    if (result != 0) {
        endFlash(false, QStringLiteral("Failed to connect to DFU device (error %1)").arg(result));
        ::deleteInterfaceList();
        return;
    }

    if (massErase) {
        emit flashPhase(phaseErasing);
        result = ::massErase(nullptr);
        if (result != 0) {
            ::disconnect();
            endFlash(false, QStringLiteral("Mass erase failed (error %1)").arg(result));
            ::deleteInterfaceList();
            return;
        }
    }

    // s_baseWritten counts the bytes of finished segments: for segments of 4096 and 2048 bytes, it
    // is 4096 while the second is written, with s_segmentSize at 2048.
    CubeProgrammerController::s_totalSize = pkg.totalSize();
    CubeProgrammerController::s_baseWritten = 0;
    emit flashPhase(phaseWriting);

    for (const FirmwareSegment &segment : std::as_const(pkg.segments)) {
        CubeProgrammerController::s_segmentSize = segment.data.size();
        const QString path = writeFirmwareToTempFile(segment.data);
        if (path.isEmpty()) {
            ::disconnect();
            endFlash(false, QStringLiteral("Failed to write temporary firmware file"));
            ::deleteInterfaceList();
            return;
        }
        result = ::downloadFile(reinterpret_cast<const char16_t *>(path.utf16()), segment.address,
                                0, 0, u"");
        // The temporary file is removed whether or not the download succeeded.
        QFile::remove(path);
        if (result != 0) {
            ::disconnect();
            endFlash(false, QStringLiteral("Firmware download failed (error %1)").arg(result));
            ::deleteInterfaceList();
            return;
        }
        CubeProgrammerController::s_baseWritten += segment.data.size();
    }

    // Runs the image from the start of flash; disconnect is called only if this fails.
    result = ::execute(startAddress);
    if (result == 0) {
        emit executeSucceeded();
        endFlash(true, QString());
    } else {
        ::disconnect();
        endFlash(false, QStringLiteral("Execute failed (error %1)").arg(result));
    }
    ::deleteInterfaceList();
}
