#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <RtMidi.h>

#include <functional>
#include <string>
#include <vector>

class QTimer;

// The program's only contact with MIDI: finds the Kestil's input and output ports by name, keeps
// watching the port list, opens and closes the link and frames the device's system-exclusive
// messages. Everything runs on the owner's thread except RtMidi's input callback.
class MidiManager : public QObject
{
    Q_OBJECT
public:
    // Opens one port of an RtMidi object under a port name. The MIDI systems cannot be told to
    // fail an open, so tests put their own opener here to make it fail on demand.
    using PortOpener =
        std::function<void(RtMidi &port, unsigned int index, const std::string &portName)>;

    explicit MidiManager(const QStringList &deviceNames, QObject *parent = nullptr);
    ~MidiManager() override;

    void sendMidiMessage(const QByteArray &message);
    // Closes a link whose device no longer answers although its ports are still listed (it was
    // unplugged and plugged back between two polls, so nothing is connected to it any more); the
    // next poll opens the link anew. Reported like any disconnect.
    void dropConnection();

    void setPortOpener(PortOpener opener);

    // Full names of the input and output port of the open link, as the port search matched
    // them; empty while not connected. Read by name, not by index: opening our own ports can
    // move the device's ports in the lists.
    QString connectedInPortName() const { return connected ? inPortFullName : QString(); }
    QString connectedOutPortName() const { return connected ? outPortFullName : QString(); }

    // The RtMidi systems in the order they are tried; the first that can be started is used.
    static std::vector<RtMidi::Api> apiOrder();
    // Delete a port object without racing the MIDI system's own thread (see the .cpp).
    static void deletePort(RtMidiOut *port);
    static void deletePort(RtMidiIn *port);

    // Read by the owner (link status, and the port names to tell a master from a spare pair).
    QStringList deviceNames;
    QString matchedDeviceName;
    int inPortIndex = -1;
    int outPortIndex = -1;
    RtMidiOut *rtMidiOut = nullptr;
    RtMidiIn *rtMidiIn = nullptr;
    QSet<int> bannedInPorts;
    QSet<int> bannedOutPorts;
    QStringList inPortNames;
    QStringList outPortNames;
    QStringList previousInPortNames;
    QStringList previousOutPortNames;
    bool connected = false;
    QTimer *pollTimer = nullptr;
    int connectionStatus = 2;

signals:
    void midiMessageReceived(QByteArray data);
    void midiConnectionStatusChanged();

private slots:
    void portListChange();

private:
    void createPorts();
    void getPortList();
    int findKestilPortIndex(RtMidi *port, const QString &direction, QString *fullName = nullptr);
    void checkKestilName();
    bool checkConnectedPortsStillPresent();
    void connectToDevice();
    void disconnectFromDevice();
    void closeOpenPorts();
    void setupMidiCallbacks();
    void setupErrorCallbacks();

    int currentIndexOf(RtMidi *port, const QString &fullName);
    void raiseRecordedError();
    void reportListingFailure(QtMsgType type, const QString &line);
    void finishPollReport();

    static void midiInMessageCallback(double timeStamp, std::vector<unsigned char> *message,
                                      void *userData);
    static void midiErrorCallback(RtMidiError::Type type, const std::string &errorText,
                                  void *userData);

    // Full names of the ports the last search matched: RtMidi indices shift when ports come and
    // go (on JACK the program's own ports join the list), so a port is re-found by name before
    // it is opened and while it is checked.
    QString inPortFullName;
    QString outPortFullName;

    // The error callback must not throw (RtMidi ignores every later error of an object whose
    // callback threw), so it records the error here for the running operation to pick up.
    bool errorRecorded = false;
    RtMidiError::Type recordedErrorType = RtMidiError::UNSPECIFIED;
    std::string recordedErrorText;

    // Without a reachable MIDI system every poll fails to list the ports in the same way, once a
    // second for as long as the program runs: each failure line is logged once while it lasts,
    // and the first poll that lists without failing says so.
    bool listingPorts = false;
    QStringList pollFailures;
    QStringList previousPollFailures;

    PortOpener portOpener;
};
