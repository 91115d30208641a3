// kestil-sim: a simulated Kestil on this machine's MIDI system, until it is stopped.
#include "kestilsim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Builds one simulated device from the options, prints every message it receives as hex, and
// serves until the process is stopped. It returns 1 before the event loop starts when the seed
// file cannot be loaded or start fails.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestil-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated Kestil: answers the device protocol on two MIDI ports."));
    parser.addHelpOption();
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Device name in the port names."),
                                        QStringLiteral("name"), QStringLiteral("Kestil Spare"));
    const QCommandLineOption apiOption(QStringLiteral("api-version"),
                                       QStringLiteral("API version in ping replies."),
                                       QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption bitsOption(QStringLiteral("data-available"),
                                        QStringLiteral("Data-available bits in ping replies."),
                                        QStringLiteral("bits"), QStringLiteral("0"));
    const QCommandLineOption holdOption(
        QStringLiteral("hold-data-available"),
        QStringLiteral("Report each data-available bit until the host reads that data."));
    const QCommandLineOption delayOption(QStringLiteral("reply-delay"),
                                         QStringLiteral("Delay before every reply."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("JSON file with the device's content."),
                                        QStringLiteral("file"));
    const QCommandLineOption exampleOption(
        QStringLiteral("example"),
        QStringLiteral("Fill every button and ten setlists of 120 tracks."));
    const QCommandLineOption stateFileOption(
        QStringLiteral("dfu-state-file"),
        QStringLiteral("State file shared with the stand-in programming library (DFU mode)."),
        QStringLiteral("file"), qEnvironmentVariable("KESTIL_STANDIN_STATE_FILE"));
    const QCommandLineOption flashedOption(
        QStringLiteral("flashed-version"),
        QStringLiteral("Firmware version reported after a flash."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption guardOption(
        QStringLiteral("dfu-guard"),
        QStringLiteral("Guard pattern of the DFU mode request, eight hexadecimal digits."),
        QStringLiteral("hex"));
    parser.addOptions({nameOption, apiOption, bitsOption, holdOption, delayOption, seedOption,
                       exampleOption, stateFileOption, flashedOption, guardOption});
    // Handles --help itself and stops the program on an unknown option or a missing value, so the
    // code below only sees accepted options.
    parser.process(app);

    KestilSim sim(parser.value(nameOption));
    // Numeric options go through toInt or toUInt, which give 0 for text that is not a number, so a
    // mistyped value becomes 0.
    sim.device().apiVersion = parser.value(apiOption).toInt();
    sim.device().dataAvailable = parser.value(bitsOption).toInt();
    sim.device().holdDataAvailable = parser.isSet(holdOption);
    sim.replyDelayMs = parser.value(delayOption).toInt();
    // Without the option this is whatever the environment variable held when the option was
    // declared, possibly empty.
    sim.setDfuStateFile(parser.value(stateFileOption));
    sim.flashedFirmwareVersion = parser.value(flashedOption).toUInt();
    // Applied only when given: eight hex digits make four bytes; otherwise dfuGuard keeps the
    // value KestilSim itself starts with.
    if (parser.isSet(guardOption))
        sim.dfuGuard = QByteArray::fromHex(parser.value(guardOption).toLatin1());
    // The example is filled before the seed is loaded, so a seed file replaces only the parts it
    // names (setlists, buttons, versions) and keeps the rest of the example.
    if (parser.isSet(exampleOption))
        sim.device().state.fillExample(KestilSimState::maxSetlists, 120);
    if (parser.isSet(seedOption)) {
        QString seedError;
        if (!sim.device().state.loadFile(parser.value(seedOption), &seedError)) {
            QTextStream(stderr) << "kestil-sim: " << seedError << Qt::endl;
            return 1;
        }
    }

    QTextStream out(stdout);
    // Connected before start, so the first messages are printed too; a ping F0 41 2B 55 F7 prints
    // as "received f0 41 2b 55 f7".
    QObject::connect(&sim, &KestilSim::messageReceived, &app, [&out](const QByteArray &bytes) {
        out << "received " << bytes.toHex(' ') << Qt::endl;
    });
    QString error;
    if (!sim.start(&error)) {
        QTextStream(stderr) << "kestil-sim: " << error << Qt::endl;
        return 1;
    }
    // Printed only once start has succeeded.
    out << "kestil-sim ready: " << sim.name() << Qt::endl;
    return app.exec();
}
