// Renders every page of the real main window to PNG files, for a person to look at. With
// --device it first waits for a Kestil (the simulator of make demo) and shows its data; without,
// the computer side holds the simulator's seed and a second setlist, and the Update page is
// shown in the middle of a flash, and the window's message boxes follow, each as it pops up.
// Run through make_screenshots.sh; not a test that passes or fails.
#include "choicedialog.h"
#include "filemanager.h"
#include "kestil.h"
#include "kestilsimstate.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "utils.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>
#include <utility>

#include <cstdio>

namespace {
constexpr int connectWaitMs = 20000;
constexpr int flashWritten = 1024;
constexpr int flashTotal = 4096;
constexpr int answerWaitMs = 5000;
constexpr int pollMs = 20;
// More tracks than a setlist keeps.
constexpr int longSetlistTracks = 130;

bool save(QWidget *widget, const QDir &out, const QString &name)
{
    QApplication::processEvents();
    const QString path = out.filePath(name);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Waits until the device object has read the device's versions and data.
bool waitForDevice(MainWindow &window)
{
    QDeadlineTimer deadline(connectWaitMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(100);
        const Kestil *kestil = window.kestil;
        if ((kestil->state == Kestil::SPARE || kestil->state == Kestil::MASTER) &&
            kestil->data->hardwareVersion != 0 && !kestil->data->setlists.isEmpty() &&
            !kestil->configReadPending && !kestil->padReadPending && !kestil->setlistReadPending &&
            kestil->commandQueue.isEmpty())
            return true;
    }
    return false;
}
// Drags the files over the window and drops them, as the desktop would.
void dropFiles(MainWindow &window, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint middle(window.width() / 2, window.height() / 2);
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The Debug page after a factory user dropped the reveal file, an image, its manifest and a
// package, in a folder with a long name as firmware folders have.
bool saveDebugWithDrops(MainWindow &window, const QDir &out, const QString &name)
{
    QTemporaryDir home;
    const QString folder = home.filePath(
        QStringLiteral("Nivlen Controllers/Kestil firmware/release 6.1.2 for the Kestil v2"));
    QDir().mkpath(folder);
    const QByteArray image(4096, char(0x5A));
    const QByteArray manifest = "{\"type\": \"official\", \"version\": 612, \"crc\": " +
                                QByteArray::number(calculateCRC32(image)) + "}";
    char length[4];
    qToBigEndian<qint32>(qint32(manifest.size()), length);
    const QString imagePath = folder + QStringLiteral("/kestil_v612.bin");
    const QString manifestPath = folder + QStringLiteral("/kestil_v612.json");
    const QString packagePath = folder + QStringLiteral("/kestil_v612.kbf");
    const QString revealPath = home.filePath(MainWindow::revealName());
    if (!writeFile(imagePath, image) || !writeFile(manifestPath, manifest) ||
        !writeFile(packagePath, QByteArray(length, 4) + manifest + image) ||
        !writeFile(revealPath, QByteArray()))
        return false;
    dropFiles(window, {revealPath, packagePath, manifestPath, imagePath});
    window.ui->push_debug->click();
    return save(&window, out, name);
}

// Each choice dialog of the import, export and PDF commands as it opens.
bool saveDialogs(const MainWindow &window, const QDir &out)
{
    const QStringList setlists{QStringLiteral("Friday gig"), QStringLiteral("Rehearsal"),
                               QStringLiteral("R&B covers"), QStringLiteral("Festival 2025")};
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("Setlist %1").arg(i);
    const QString title = QStringLiteral("Select information to export");
    const struct
    {
        ChoiceDialog *dialog;
        const char *name;
    } dialogs[] = {
        {ChoiceDialog::informationDialog(
             title,
             {{QStringLiteral("Setlists")}, {QStringLiteral("Pads")}, {QStringLiteral("Config")}},
             window.styleSheet),
         "dialog_export_choice.png"},
        {ChoiceDialog::informationDialog(title,
                                         {{QStringLiteral("Setlists")},
                                          {QStringLiteral("Pads"), false, false},
                                          {QStringLiteral("Config")}},
                                         window.styleSheet),
         "dialog_import_choice.png"},
        {ChoiceDialog::setlistDialog(setlists, false, window.styleSheet),
         "dialog_setlist_selection.png"},
        {ChoiceDialog::setlistDialog(setlists, true, window.styleSheet),
         "dialog_setlist_selection_append.png"},
        {ChoiceDialog::setlistDialog(ten, true, window.styleSheet),
         "dialog_setlist_selection_ten.png"},
        {ChoiceDialog::informationDialog(
             title, {{QStringLiteral("BPM")}, {QStringLiteral("Key")}, {QStringLiteral("Length")}},
             window.styleSheet),
         "dialog_pdf_columns.png"},
    };
    bool ok = true;
    for (const auto &entry : dialogs) {
        std::unique_ptr<ChoiceDialog> dialog(entry.dialog);
        dialog->show();
        ok &= save(dialog.get(), out, QString::fromLatin1(entry.name));
    }
    return ok;
}

// The computer side as a musician would have it after an import: the simulator's seed (a bank
// setlist, its parameters and pads) and an Ableton setlist.
bool fillComputerSide(MainWindow &window)
{
    KestilSimState seed;
    QString error;
    if (!seed.loadFile(QStringLiteral(KESTIL_TEST_DATA_DIR "/kestilsim/seed.json"), &error)) {
        std::printf("FAILED seed: %s\n", qPrintable(error));
        return false;
    }
    setlist gig;
    gig.type = KestilData::MODE_ABLETON;
    gig.name = QStringLiteral("SATURDAY");
    const char *const names[] = {"INTRO",        "NIGHT DRIVE", "OCEAN FLOOR",
                                 "TAKE ME HOME", "RED SKY",     "ENCORE"};
    const char *const keys[] = {"Am", "C", "F#m", "G", "D", "E"};
    for (int i = 0; i < 6; ++i) {
        track t;
        t.name = QString::fromLatin1(names[i]);
        t.key = QString::fromLatin1(keys[i]);
        t.bpm = QString::number(96 + 7 * i);
        t.length = QString::number(185 + 23 * i);
        t.note = quint8(i + 1);
        gig.tracks.append(t);
    }
    QList<pad> pads = window.virtualKestilData->pads;
    const QList<pad> seeded = seed.padList();
    for (int i = 0; i < pads.size() && i < seeded.size(); ++i) {
        if (!seeded.at(i).name.isEmpty())
            pads[i] = seeded.at(i);
    }
    window.virtualKestil->transferSetlist(QList<setlist>{gig} + seed.setlists);
    window.virtualKestil->transferPads(pads);
    window.virtualKestil->transferConfiguration(seed.parameters);
    return true;
}

// A package of that version in the folder, as the Update page would load it.
QString writePackage(const QTemporaryDir &folder, int version)
{
    const QByteArray image(flashTotal, '\x5A');
    const QJsonObject manifest{
        {"version", version}, {"type", "official"}, {"crc", double(calculateCRC32(image))}};
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Compact);
    char length[4];
    qToBigEndian<qint32>(qint32(json.size()), length);
    const QString path = folder.filePath(QStringLiteral("kestil-%1.kbf").arg(version));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(length, 4) + json + image);
    return path;
}

// What the script does with a modal dialog the window opens: saves it to file first when one is
// named, then accepts it or leaves it as a user pressing Escape would. A title, when given, must
// be the dialog's.
struct Answer
{
    QString file;
    bool accept = false;
    QString title;
};

Answer accepting()
{
    return {QString(), true, QString()};
}

Answer saving(const QString &file, const QString &title = QString())
{
    return {file, false, title};
}

void closeDialog(QDialog *dialog, bool accept)
{
    if (accept) {
        dialog->accept();
        return;
    }
    // A message box's caller reads the button pressed: Escape presses its escape button, and a
    // box without one is left by its default button.
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible() && box->defaultButton())
            box->defaultButton()->click();
    }
    if (dialog->isVisible())
        dialog->reject();
}

// Runs the action while answering, in order, the modal dialogs it opens. A dialog that does not
// come within answerWaitMs fails, and so does one that was not expected: it is closed, so the
// script never hangs on it.
bool answerDialogs(const QDir &out, QList<Answer> answers, const std::function<void()> &action)
{
    bool ok = true;
    QPointer<QWidget> answered;
    QDeadlineTimer deadline(answerWaitMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == answered)
            return;
        answered = modal;
        deadline.setRemainingTime(answerWaitMs);
        auto *dialog = qobject_cast<QDialog *>(modal);
        const bool expected =
            dialog && !answers.isEmpty() &&
            (answers.first().title.isEmpty() || answers.first().title == dialog->windowTitle());
        if (!expected) {
            std::printf("FAILED unexpected dialog \"%s\"\n", qPrintable(modal->windowTitle()));
            ok = false;
            if (dialog)
                closeDialog(dialog, false);
            else
                modal->close();
            return;
        }
        const Answer answer = answers.takeFirst();
        if (!answer.file.isEmpty())
            ok &= save(dialog, out, answer.file);
        closeDialog(dialog, answer.accept);
    });
    poll.start(pollMs);
    action();
    while (!answers.isEmpty() && !deadline.hasExpired())
        QTest::qWait(pollMs);
    poll.stop();
    for (const Answer &answer : std::as_const(answers)) {
        std::printf("FAILED no dialog came%s%s\n", answer.file.isEmpty() ? "" : " for ",
                    qPrintable(out.filePath(answer.file)));
        ok = false;
    }
    return ok;
}

// An exchange file of twelve setlists, two more than the device holds, one of them longer than a
// setlist keeps.
QByteArray overflowingExchangeFile()
{
    const char *const names[] = {"SUMMER TOUR", "WEDDINGS", "JAZZ NIGHT", "ACOUSTIC",
                                 "CLUB SET",    "FESTIVAL", "REHEARSAL",  "COVERS",
                                 "B-SIDES",     "ENCORES",  "DEMOS",      "OLD HITS"};
    QList<setlist> setlists;
    for (const char *name : names) {
        setlist list;
        list.type = KestilData::MODE_ABLETON;
        list.name = QString::fromLatin1(name);
        const int tracks = list.name == QLatin1String("FESTIVAL") ? longSetlistTracks : 8;
        for (int i = 0; i < tracks; ++i) {
            track t;
            t.name = QStringLiteral("SONG %1").arg(i + 1);
            t.bpm = QString::number(90 + i % 60);
            t.key = QStringLiteral("Am");
            t.length = QString::number(180 + i % 120);
            t.note = quint8(i % 128);
            list.tracks.append(t);
        }
        setlists.append(list);
    }
    const QJsonObject root{
        {QStringLiteral("setlists"), FileManager::formatSetlistToJSON(setlists)}};
    return QJsonDocument(root).toJson();
}

// The window's own message boxes, each reached as a user reaches it where that is cheap. Closing
// comes last: it is the one step that could end the window.
bool saveMessageBoxes(MainWindow &window, const QDir &out, const QString &prefix)
{
    const MainWindow::MessageBoxHook hook = std::exchange(window.messageBoxHook, nullptr);
    const QString lastDirectory = window.lastDirectory;
    QTemporaryDir folder;
    QString chosen;
    window.fileChooser = [&chosen](MainWindow::FileDialogKind, const QString &, const QString &,
                                   const QString &) { return chosen; };
    bool ok = true;

    // Exported under a name that only the added suffix makes the name of a file already there.
    window.ui->push_setlists->click();
    chosen = folder.filePath(QStringLiteral("backup"));
    ok &= writeFile(chosen + QStringLiteral(".anc"), QByteArrayLiteral("{}"));
    ok &= answerDialogs(
        out,
        {accepting(), accepting(),
         saving(prefix + QStringLiteral("box_replace.png"), QStringLiteral("Replace file?"))},
        [&window] { window.ui->push_export->click(); });

    chosen = folder.filePath(QStringLiteral("huge.anc"));
    {
        QFile huge(chosen);
        ok &= huge.open(QIODevice::WriteOnly) && huge.resize(FileManager::maxExchangeFileSize + 1);
    }
    ok &= answerDialogs(
        out,
        {saving(prefix + QStringLiteral("box_too_large.png"), QStringLiteral("File too large"))},
        [&window] { window.ui->push_import->click(); });

    // Appended to the setlists already here, the file's last ones find no room.
    chosen = folder.filePath(QStringLiteral("tour.anc"));
    ok &= writeFile(chosen, overflowingExchangeFile());
    ok &= answerDialogs(
        out,
        {accepting(), accepting(),
         saving(prefix + QStringLiteral("box_left_out.png"), QStringLiteral("Setlists left out"))},
        [&window] { window.ui->push_import->click(); });

    // The transfer question answered in the device view with no device there, as when the
    // device goes while the question is open.
    window.ui->push_switchToKestil->click();
    ok &= answerDialogs(out,
                        {accepting(), saving(prefix + QStringLiteral("box_not_transferred.png"),
                                             QStringLiteral("Not transferred"))},
                        [&window] { window.onClick_transfer(); });
    window.ui->push_switchToComputer->click();

    window.ui->push_configuration->click();
    QSpinBox *brightness = window.ui->spinbox_brightness;
    brightness->stepBy(brightness->value() < brightness->maximum() ? 1 : -1);
    ok &= answerDialogs(
        out,
        {saving(prefix + QStringLiteral("box_unsaved.png"), QStringLiteral("Unsaved changes"))},
        [&window] { window.close(); });
    if (!window.isVisible()) {
        std::printf("FAILED the window closed on leaving the unsaved changes box\n");
        ok = false;
    }

    window.fileChooser = nullptr;
    window.lastDirectory = lastDirectory;
    window.messageBoxHook = hook;
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool device = args.contains(QStringLiteral("--device"));
    QDir out(args.size() > 1 && !args.last().startsWith(QLatin1String("--"))
                 ? args.last()
                 : QStringLiteral("screenshots"));
    out.mkpath(QStringLiteral("."));
    const QString prefix = device ? QStringLiteral("window_device_") : QStringLiteral("window_");

    MainWindow window;
    window.messageBoxHook = [](const QString &title, const QString &text, QMessageBox::Icon, int) {
        std::printf("box: %s: %s\n", qPrintable(title), qPrintable(text));
        return int(QMessageBox::Ok);
    };
    window.show();
    bool ok = true;
    if (device) {
        if (!waitForDevice(window)) {
            std::printf("FAILED no device answered\n");
            return 1;
        }
        ok &= save(&window, out, prefix + QStringLiteral("1_update.png"));
        window.ui->push_switchToKestil->click();
    } else {
        QTest::qWait(300);
        ok &= save(&window, out, prefix + QStringLiteral("1_update.png"));
    }
    if (!device && !fillComputerSide(window))
        return 1;
    const struct
    {
        QPushButton *button;
        const char *name;
    } pages[] = {{window.ui->push_setlists, "2_setlists.png"},
                 {window.ui->push_pads, "3_pads.png"},
                 {window.ui->push_configuration, "4_configuration.png"}};
    for (const auto &page : pages) {
        page.button->click();
        ok &= save(&window, out, prefix + QString::fromLatin1(page.name));
    }
    if (!device) {
        window.ui->push_setlists->click();
        ok &= answerDialogs(out, {saving(prefix + QStringLiteral("2_setlist_dialog.png"))},
                            [&window] { window.ui->push_updateSetlist->click(); });
        ok &= answerDialogs(out, {saving(prefix + QStringLiteral("2_transfer_dialog.png"))},
                            [&window] { window.onClick_transfer(); });

        // The Update page in the middle of a flash.
        QTemporaryDir folder;
        window.loadFile(writePackage(folder, 560));
        window.ui->push_update->click();
        window.kestil->state = Kestil::DFU_FLASHING;
        window.updateUX();
        emit window.kestil->dfuFlashProgress(flashWritten, flashTotal);
        ok &= save(&window, out, prefix + QStringLiteral("1_update_flashing.png"));
        window.kestil->state = Kestil::DISCONNECTED;
        window.updateUX();
    }
    window.ui->push_debug->show();
    window.ui->push_debug->click();
    // The page shows the Unix time from the window's first second on.
    QTest::qWait(MainWindow::epochTimerMs + 100);
    ok &= save(&window, out, prefix + QStringLiteral("5_debug.png"));
    ok &= saveDebugWithDrops(window, out, prefix + QStringLiteral("5_debug_dropped.png"));
    if (!device)
        ok &= saveDialogs(window, out);
    window.ui->mainwindow_tabwidget->setCurrentIndex(MainWindow::PAGE_HOME);
    window.updateUX();
    ok &= save(&window, out, prefix + QStringLiteral("0_home.png"));
    if (!device)
        ok &= saveMessageBoxes(window, out, prefix);
    return ok ? 0 : 1;
}
