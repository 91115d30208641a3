// JACK's machine-wide metadata store, wedged: the store check, a MIDI test and the demo must
// each stop at once and say how to clear it, instead of hanging on it. Each case runs in a
// private /dev/shm (a mount namespace of its own) with a private temporary folder, so the
// machine's real store and the MIDI lock of the other tests are never touched.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString checkProgram = QStringLiteral(KESTIL_JACK_STORE_CHECK);
const QString midiTest = QStringLiteral(KESTIL_MIDI_TEST);
const QString demoScript = QStringLiteral(KESTIL_SOURCE_DIR "/scripts/demo.sh");
const QString buildFolder = QStringLiteral(KESTIL_BUILD_DIR);
// Far beyond the check's own time-out, and short of the 18 s a piped store stalls each client.
constexpr int runTimeoutMs = 60000;
// Inside the namespace: a private /dev/shm, the store as the row wants it, then the command.
const QString namespaceScript = QStringLiteral(R"(
mount -t tmpfs tmpfs /dev/shm || exit 97
store=/dev/shm/jack_db-$(id -u)
case "$1" in
  piped) mkdir "$store" && mkfifo "$store/__db.001" || exit 98 ;;
  used) JACK_NO_START_SERVER=1 jack_lsp -s kestil-none >/dev/null 2>&1; [ -d "$store" ] || exit 98 ;;
esac
shift
exec "$@"
)");

} // namespace

class TestJackStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storeCheck_data();
    void storeCheck();
    void wedgedStoreStopsAtOnce_data();
    void wedgedStoreStopsAtOnce();

private:
    // Runs the command in a private /dev/shm whose store is "none", "used" or "piped".
    bool run(QProcess &process, const QString &store, const QStringList &command);
    QString storePath() const;

    QStringList unshare; // the command that makes a private mount namespace
    bool mappedRoot = false;
    QTemporaryDir temp;
};

void TestJackStore::initTestCase()
{
    QVERIFY(temp.isValid());
    // As root a mount namespace is enough; otherwise a user namespace makes one possible. A PID
    // namespace of its own ends every process of a case that hangs (a server the demo started,
    // say) together with it.
    const QStringList own = {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                             QStringLiteral("private"), QStringLiteral("--pid"),
                             QStringLiteral("--fork"),  QStringLiteral("--kill-child")};
    const QList<QStringList> candidates = {own,
                                           QStringList{QStringLiteral("--map-root-user")} + own};
    QString reasons;
    for (const QStringList &candidate : candidates) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral("unshare"),
                    candidate + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("mount -t tmpfs tmpfs /dev/shm")});
        if (probe.waitForFinished(runTimeoutMs) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            unshare = candidate;
            mappedRoot = candidate.contains(QStringLiteral("--map-root-user"));
            return;
        }
        reasons += QString::fromLocal8Bit(probe.readAll());
    }
    QSKIP(qPrintable(QStringLiteral("No private /dev/shm can be made here, so a wedged store "
                                    "cannot be tried without wedging the machine's: ") +
                     reasons));
}

QString TestJackStore::storePath() const
{
    return QStringLiteral("/dev/shm/jack_db-%1").arg(mappedRoot ? 0 : getuid());
}

bool TestJackStore::run(QProcess &process, const QString &store, const QStringList &command)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The machine-wide MIDI lock and the JACK server names live in the temporary folder.
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("unshare"),
                  unshare +
                      QStringList{QStringLiteral("sh"), QStringLiteral("-c"), namespaceScript,
                                  QStringLiteral("sh"), store} +
                      command);
    return process.waitForFinished(runTimeoutMs);
}

void TestJackStore::storeCheck_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("passes");
    QTest::newRow("no store yet: passes") << "none" << true;
    QTest::newRow("a store earlier clients made: passes") << "used" << true;
    QTest::newRow("a store that stalls every client: fails") << "piped" << false;
}

void TestJackStore::storeCheck()
{
    QFETCH(QString, store);
    QFETCH(bool, passes);

    QProcess check;
    QVERIFY2(run(check, store, {checkProgram}), "the check hung");
    const QString errors = QString::fromLocal8Bit(check.readAllStandardError());
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QVERIFY2((check.exitCode() == 0) == passes, qPrintable(errors));
    QCOMPARE(errors.isEmpty(), passes);
}

void TestJackStore::wedgedStoreStopsAtOnce_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("the store check") << QStringList{checkProgram};
    QTest::newRow("a MIDI test, before its server") << QStringList{midiTest};
    QTest::newRow("the demo, before its server")
        << QStringList{QStringLiteral("bash"), demoScript, buildFolder, QStringLiteral("echo"),
                       QStringLiteral("the program ran")};
}

void TestJackStore::wedgedStoreStopsAtOnce()
{
    QFETCH(QStringList, command);

    QProcess process;
    QVERIFY2(run(process, QStringLiteral("piped"), command), "it hung on the store");
    const QString output =
        QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() != 0,
             qPrintable(output));
    // It names the store, says what it does to the machine and how to clear it.
    for (const QString &words :
         {QStringLiteral("JACK's metadata store ") + storePath() + QStringLiteral(" is wedged"),
          QStringLiteral("Every JACK client on this machine will hang on it"),
          QStringLiteral("stop every JACK program, then remove that folder: rm -rf ") +
              storePath()})
        QVERIFY2(output.contains(words), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("the program ran")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestJackStore)
#include "tst_jackstore.moc"
