#ifndef KESTIL_H
#define KESTIL_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include "kestildata.h"
#include "payload.h"

class DFUdetecter;
class MidiManager;
class QTimer;

// The device object. The device-side one (virtualDevice false) owns the MIDI link and keeps
// exactly one command in flight; the computer-side one only holds a data set edited offline.
class Kestil : public QObject
{
    Q_OBJECT
public:
    enum KESTIL_STATE {
        MASTER = 0,
        SPARE = 1,
        DFU = 2,
        DFU_FLASHING = 3,
        DISCONNECTED = 4,
        DFU_WAIT = 5,
    };
    Q_ENUM(KESTIL_STATE)

    // Command bytes of the device protocol, version 1.
    enum EVENT_LIST_V1 {
        EVENT_REFLASHER_PING_KESTIL_READY = 43,
        EVENT_SET_SETLIST_ERASE_ALL = 44,
        EVENT_SET_SETLIST_ERASE = 45,
        EVENT_SET_SETLIST_NAME = 46,
        EVENT_SET_SETLIST_TRACK = 47,
        EVENT_SET_SETLIST_EOT = 48,
        EVENT_SET_SETLIST_SAVE = 49,
        EVENT_GET_SETLISTS = 50,
        EVENT_GET_SETLIST_NAME = 51,
        EVENT_GET_SETLIST_TRACK = 52,
        EVENT_GET_SETLIST_EOT = 53,
        EVENT_GET_SETLIST_NUMBER = 54,
        EVENT_SET_PARAMETERS = 55,
        EVENT_GET_PARAMETERS = 56,
        EVENT_GET_SERIAL_NUMBER = 57,
        EVENT_SET_SERIAL_NUMBER = 58,
        EVENT_GET_FW_VERSION = 59,
        EVENT_GET_HW_VERSION = 60,
        EVENT_GET_DATE_CODE = 61,
        EVENT_SET_DATE_CODE = 62,
        EVENT_SET_BUTTON = 63,
        EVENT_SET_BUTTON_SAVE = 64,
        EVENT_GET_BUTTON_NUMBER = 65,
        EVENT_GET_BUTTON = 66,
        EVENT_TEST_MODE = 67,
    };
    Q_ENUM(EVENT_LIST_V1)

    static constexpr int replyTimeoutMs = 4000;
    static constexpr int pingIntervalMs = 2000;
    // Pings in a row without a reply after which a link that looks connected counts as lost.
    static constexpr int unansweredPingsForLostLink = 2;
    // The pump ticks at this interval while it has work and sleeps otherwise.
    static constexpr int pumpIntervalMs = 5;

    Kestil(bool virtualDevice, int apiVersion, QObject *parent = nullptr);
    ~Kestil() override;

    // Queues one command; nothing is sent here. A payload of the kinds int, unsigned int,
    // QByteArray or QString becomes one field ended by "<".
    void constructAndSendCommand(int command);
    void constructAndSendCommand(int command, const QVariant &payload);

    void sendNextCommand();
    void processIncomingMessages();

    KestilData *data = nullptr;
    MidiManager *midiManager = nullptr;
    bool waitingForReply = false;
    QList<QByteArray> commandQueue;
    QList<QByteArray> receivedMessages;
    QTimer *replyTimer = nullptr;
    QTimer *pingTimer = nullptr;
    QTimer *pumpTimer = nullptr;
    quint8 lastCommand = 0;
    int unansweredPings = 0;
    bool firmwareVersionReceived = false;
    int apiVersion = 0;
    bool virtualDevice = false;

    // Device commands and the read and write sequences built on them.
    static constexpr int maxDeviceSetlists = 10;
    static constexpr int maxTracksShortSetlist = 20; // setlists of type shortSetlistType
    static constexpr int maxTracksPerSetlist = 120;
    static constexpr int shortSetlistType = 2;

    void retrieveConfiguration();
    void retrieveSetlists();
    void retrievePads();
    void transferConfiguration(ConfigParams config);
    void transferPads(QList<pad> pads);
    void transferSetlist(QList<setlist> setlists);
    void setSerialNumber(unsigned int serialNumber);
    void setDateCode(unsigned int dateCode);
    void startTestMode();
    static setlist cleanSetlist(setlist s);
    void fillPadList(QList<QString> texts);
    void fillSetlistList(QList<QString> lines);
    // Device button that holds pad i of KestilData::pads.
    static int deviceButtonForPad(int padIndex);
    // A reply time-out ended every read under way.
    void clearReadPending();

    // Closing commands of transfers to the device (setlist save, pad save, parameters) that
    // the device has not acknowledged yet; a queue dropped while one is listed cut a transfer.
    QList<quint8> unacknowledgedSaves;

    int dataAvailable = 0;
    bool configReadPending = false;
    bool padReadPending = false;
    bool setlistReadPending = false;
    // What the data set holds in full from this connection: the configuration once its
    // parameters reply came, all 80 pads, every setlist the device counted. A read of a part
    // clears its flag until it ends; connecting and disconnecting clear all three.
    bool configRead = false;
    bool padsRead = false;
    bool setlistsRead = false;
    int lastFirmwareVersion = -1;

    // Connection state and the hand-over of a firmware update to the DFU detector.
    static constexpr int dfuWaitPollMs = 500;
    static constexpr int dfuWaitLimitMs = 10000;
    // Firmware from this version on has another flash layout: crossing it needs a mass erase.
    static constexpr int massEraseBoundaryVersion = 600;
    static constexpr quint32 bootloaderAddress = 0x08000000;
    // Command byte of the DFU mode request, which is no command of EVENT_LIST_V1.
    static constexpr quint8 dfuRequestCommand = 0x10;
    // The device obeys the DFU mode request only behind this pattern. The setting
    // dfuGuardPatternSetting (eight hexadecimal digits) replaces it without a rebuild.
    static const QByteArray defaultDfuGuardPattern;
    static const QString dfuGuardPatternSetting;
    static QByteArray dfuGuardPattern();

    void setDFUPackage(const FirmwarePackage &package);
    void setDFUBinary(QByteArray image);
    void updateKestil(bool force);
    void recomputeState(bool forceSignal);
    void setDeviceInDFUMode();
    void abortUpdate(const QString &reason);
    void stopDfuWait();

    KESTIL_STATE state = DISCONNECTED;
    int portType = DISCONNECTED;
    DFUdetecter *dfuDetecter = nullptr;
    QTimer *dfuWaitTimer = nullptr;
    QElapsedTimer dfuWaitClock;
    bool dfuRequested = false;
    bool updateStepRunning = false;
    bool updateForce = false;
    bool updatePending = false;
    FirmwarePackage dfuPackage;

signals:
    void connectionStatusChange();
    void configurationChange();
    void setlistListChange();
    void padListChange();
    void testParamChange();
    void dfuFlashingChange(bool completed);
    void dfuFlashProgress(int written, int total);
    void dfuFlashPhase(QString phase);
    void updateFailed(QString reason);
    void dfuUnavailable(QString reason);
    void dfuDriverMissing();
    // The queue was dropped before the device acknowledged every write of a transfer: the
    // device keeps what it held for the parts not saved.
    void transferInterrupted();

public slots:
    void onMidiMessageReceived(QByteArray message);
    void onMidiConnectionStatusChanged();
    void onDfuStatusChanged();
    void onDfuWaitPoll();
    void onExpectedMessageTimeout();
    void onPingTimeout();
    void processQueue();

private:
    // Messages to process, or a command that may leave now.
    bool pumpHasWork() const;
    // Starts the sleeping pump when there is work; its first tick keeps the interval from the last.
    void wakePump();
    QElapsedTimer lastPumpTick;

    void updateKestilStep(bool force);
    // A step of the update, guarded against a nested call through a signal delivered inside it.
    void runUpdateStep(bool force);

    // What a device message does, by command byte; runs for every accepted frame.
    void handleDeviceMessage(quint8 command, const QByteArray &payload);
    // A button reply answers the request in flight of a running pad read; others are logged.
    bool isAwaitedButtonReply(const QByteArray &payload) const;
    // Nothing read so far counts for the link that starts or ended.
    void forgetCompleteReads();

    static QString commandName(quint8 command);
};

#endif // KESTIL_H
