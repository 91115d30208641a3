#pragma once

#include "kestilrecords.h"

#include <QObject>
#include <QStringList>

class QTimer;
struct DfuDeviceEntry;

// Makes every blocking call into the programming library, on the flash worker thread: polls the
// list of USB DFU devices once a second and runs whole flashes. The controller reaches it only by
// queued invocations by slot name and hears it only through queued connections.
class CpWorker : public QObject
{
    Q_OBJECT

public:
    explicit CpWorker(QObject *parent = nullptr);

    // A new file in the temporary folder holding exactly `data`; empty on failure, in which case
    // no file is left behind. The caller removes the file.
    QString writeFirmwareToTempFile(const QByteArray &data) const;

    // The device's USB index: up to the first NUL of the record's 10 index bytes, or all ten.
    static QString indexText(const DfuDeviceEntry &entry);

signals:
    void deviceAdded();
    void deviceRemoved();
    void executeSucceeded();
    void flashComplete(bool success, QString errorMessage);
    void flashPhase(QString phase);

public slots:
    void startPolling();
    void stopPolling();
    void forgetDevices();
    void doFlash(FirmwarePackage pkg, bool massErase);

private slots:
    void onPollTimer();

private:
    QStringList listDevices(DfuDeviceEntry **list, int *count);
    void endFlash(bool success, const QString &errorMessage);

    QTimer *pollTimer = nullptr;
    QStringList knownDevices;
    bool flashing = false;
};
