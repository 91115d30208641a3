// Import, export and PDF commands: the exchange file and the printed setlist.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "choicedialog.h"
#include "filemanager.h"
#include "kestil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>

#include <memory>

namespace {

const QString informationTitle = QStringLiteral("Select information to export");
const QString exchangeFilter = QStringLiteral("ANC Files (*.anc)");
const QString exchangeSuffix = QStringLiteral("anc");
const QString pdfFilter = QStringLiteral("PDF File (*.pdf)");
const QString pdfSuffix = QStringLiteral("pdf");
const QString pdfFallbackName = QStringLiteral("setlist");

const QString openFailedTitle = QStringLiteral("Fail opening the file");
const QString openFailedText = QStringLiteral("The file won't open. Free the resource and retry.");
const QString writeFailedTitle = QStringLiteral("Fail writing the file");
const QString exportWriteFailedText =
    QStringLiteral("<p align='center'>The file could not be written, so it was left as it "
                   "was.<br>Check the free space and retry.</p>");
const QString pdfWriteFailedText =
    QStringLiteral("<p align='center'>The setlist could not be printed to the PDF file.<br>Check "
                   "the free space and retry.</p>");
const QString replaceTitle = QStringLiteral("Replace file?");
const QString replaceText =
    QStringLiteral("<p align='center'>%1 is already in<br>%2<br>Replace it?</p>");
const QString invalidFileTitle = QStringLiteral("Invalid file");
const QString invalidFileText = QStringLiteral("File does not contain setlists, pads or config");
const QString tooLargeTitle = QStringLiteral("File too large");
const QString tooLargeText =
    QStringLiteral("<p align='center'>The file is larger than %1 MB, more than an exchange file "
                   "holds, so it was not read.</p>");
const QString leftOutTitle = QStringLiteral("Setlists left out");
const QString leftOutText =
    QStringLiteral("<p align='center'>No more than %1 setlists are kept, so these were left "
                   "out:<br>%2</p>");
const QString tracksLeftOutTitle = QStringLiteral("Tracks left out");
const QString tracksLeftOutText =
    QStringLiteral("<p align='center'>A setlist keeps no more than %1 tracks (%2: %3),<br>"
                   "so these lost their last tracks:<br>%4</p>");

// A file written by a script may hold hundreds of setlists: the box names the first ones and
// counts the others, so that it stays on the screen.
constexpr qsizetype namesShownAtMost = 30;
const QString moreNamesText = QStringLiteral("%1 and %2 more");

constexpr qint64 bytesPerMegabyte = 1024 * 1024;
constexpr qsizetype exchangePadCount = KestilData::PADS_PER_MODE * KestilData::MODE_COUNT;
// How far from the end a whole PDF carries its end marker.
constexpr qsizetype pdfTrailerReach = 64;

// A setlist name as a file name in the last folder: never a path elsewhere, never hidden.
QString fileNameFromSetlist(QString name)
{
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? pdfFallbackName : name;
}

// The printer reports no write error, so the result is judged by its first and last bytes.
bool isWholePdf(const QByteArray &bytes)
{
    return bytes.startsWith("%PDF-") && bytes.right(pdfTrailerReach).contains("%%EOF");
}

// QSaveFile commits even when its buffer failed to reach the disk, so the flush is checked
// first: after a short write the file is never committed and the old one stays.
bool writeAndCommit(QSaveFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size() && file.flush() && file.commit();
}

// Prints into a scratch file and puts the sheet in place only once it is whole, so a failed
// print leaves an older file as it was.
bool printSetlist(const QString &path, const setlist &list, const QList<bool> &columns)
{
    QTemporaryFile scratch(QDir::temp().filePath(QStringLiteral("NivlenConfigurator-XXXXXX.pdf")));
    if (!scratch.open())
        return false;
    scratch.close();
    FileManager::exportSetlistToPDF(scratch.fileName(), list, columns.value(0), columns.value(1),
                                    columns.value(2));
    QFile printed(scratch.fileName());
    if (!printed.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = printed.readAll();
    if (!isWholePdf(bytes)) {
        qWarning() << "The printed setlist is incomplete:" << bytes.size() << "bytes";
        return false;
    }
    QSaveFile target(path);
    return target.open(QIODevice::WriteOnly) && writeAndCommit(target, bytes);
}

} // namespace

QString MainWindow::saveTarget(const QString &chosen, const QString &suffix)
{
    if (chosen.isEmpty())
        return QString();
    const QString ending = QLatin1Char('.') + suffix;
    // A dot with nothing after it is no suffix the user chose: "gig." is saved as "gig.anc". A
    // name of dots alone keeps them.
    const QString name = QFileInfo(chosen).fileName();
    qsizetype dots = 0;
    while (dots < name.size() && name.at(name.size() - 1 - dots) == QLatin1Char('.'))
        ++dots;
    const QString base = dots < name.size() ? chosen.chopped(dots) : chosen;
    // The file dialog asked about replacing the name it returned, never about the one made here.
    const bool hasSuffix = base.endsWith(ending, Qt::CaseInsensitive);
    if (hasSuffix && base == chosen)
        return chosen;
    const QString path = hasSuffix ? base : base + ending;
    const QFileInfo target(path);
    // A folder is never replaced: writing to it fails and says so.
    if (!target.exists() || target.isDir())
        return path;
    const QString text = replaceText.arg(escaped(target.fileName()),
                                         escaped(QDir::toNativeSeparators(target.absolutePath())));
    if (popMessageBox(replaceTitle, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) != QMessageBox::Yes)
        return QString();
    return path;
}

void MainWindow::onClick_exportJson()
{
    const bool haveSetlists = !virtualKestilData->setlists.isEmpty();
    std::unique_ptr<ChoiceDialog> dialog(
        ChoiceDialog::informationDialog(informationTitle,
                                        {{QStringLiteral("Setlists"), haveSetlists, haveSetlists},
                                         {QStringLiteral("Pads"), true, true},
                                         {QStringLiteral("Config"), true, true}},
                                        styleSheet));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QList<bool> parts = dialog->states();
    dialog.reset();
    if (parts.contains(true))
        exportAllInJson(parts.at(0), parts.at(1), parts.at(2));
}

void MainWindow::exportAllInJson(bool setlists, bool pads, bool config)
{
    if (!setlists && !pads && !config)
        return;
    if (!currentData) {
        qWarning() << "Kestil Data pointer null";
        return;
    }

    QJsonObject setlistPart;
    QList<setlist> chosen;
    if (setlists) {
        if (currentData->setlists.isEmpty()) {
            popMessageBox(QStringLiteral("No setlist"),
                          QStringLiteral("Empty setlist will not be exported"),
                          QMessageBox::Warning, QMessageBox::Ok);
        } else {
            QStringList leftOut;
            chosen = selectSetlistDialog(currentData->setlists, false, leftOut);
            tellLeftOut(leftOut, {});
            if (chosen.isEmpty())
                popMessageBox(QStringLiteral("No setlist to export"),
                              QStringLiteral("Setlist export discarded."), QMessageBox::Warning,
                              QMessageBox::Ok);
            else
                setlistPart = FileManager::formatSetlistToJSON(chosen);
        }
    }

    QJsonObject padPart;
    if (pads)
        padPart = FileManager::formatPadsToJSON(currentData->pads);

    // The page as edited; a widget that cannot show its stored value keeps that value.
    QJsonObject configPart;
    if (config) {
        const ConfigParams params = paramsFromWidgets(currentData->config);
        configPart = {{QStringLiteral("mode"), qint64(params.mode)},
                      {QStringLiteral("displayMode"), qint64(params.displayMode)},
                      {QStringLiteral("brightness"), qint64(params.brightness)},
                      {QStringLiteral("theme"), qint64(params.theme)},
                      {QStringLiteral("midiIn"), params.midiIn ? 1 : 0}};
    }

    const QString path = saveTarget(
        chooseFile(FileDialogKind::Save, QStringLiteral("Export"), lastDirectory, exchangeFilter),
        exchangeSuffix);
    if (path.isEmpty())
        return;
    lastDirectory = QFileInfo(path).absolutePath();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        popMessageBox(openFailedTitle, openFailedText, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    const QJsonObject root{{QStringLiteral("setlists"), setlistPart},
                           {QStringLiteral("pads"), padPart},
                           {QStringLiteral("config"), configPart}};
    if (!writeAndCommit(file, QJsonDocument(root).toJson(QJsonDocument::Indented))) {
        qWarning() << "Export not written:" << path << file.errorString();
        popMessageBox(writeFailedTitle, exportWriteFailedText, QMessageBox::Warning,
                      QMessageBox::Ok);
        return;
    }
    // The setlists are kept only when the file holds every one of them.
    const bool everySetlist = chosen == currentData->setlists;
    if (currentData == virtualKestilData)
        markComputerSideSaved(setlists && everySetlist, pads, config);
}

void MainWindow::onClick_importJson()
{
    const QString path =
        chooseFile(FileDialogKind::Open, QStringLiteral("Import"), lastDirectory, exchangeFilter);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    lastDirectory = info.absolutePath();

    // Opening a pipe for reading would wait for a writer.
    if (info.exists() && !info.isFile()) {
        popMessageBox(invalidFileTitle, invalidFileText, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        popMessageBox(openFailedTitle, openFailedText, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    const qint64 size = file.size();
    file.close();
    if (size > FileManager::maxExchangeFileSize) {
        qWarning() << "Exchange file too large:" << path << size;
        popMessageBox(tooLargeTitle,
                      tooLargeText.arg(FileManager::maxExchangeFileSize / bytesPerMegabyte),
                      QMessageBox::Warning, QMessageBox::Ok);
        return;
    }

    QList<setlist> setlists;
    // The device holds ten: those after the tenth are not offered, but the user hears of them.
    QStringList pastLimit;
    const bool setlistsUsable =
        FileManager::importSetlistInJSON(path, setlists, &pastLimit) && !setlists.isEmpty();
    QList<pad> pads;
    const bool padsUsable =
        FileManager::importPadsInJSON(path, pads) && pads.size() == exchangePadCount;
    // The reader sets only the keys the file has: the others keep the computer-side values.
    ConfigParams config = virtualKestilData->config;
    const bool configUsable = FileManager::importConfigInJSON(path, config);
    if (!setlistsUsable && !padsUsable && !configUsable) {
        popMessageBox(invalidFileTitle, invalidFileText, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }

    std::unique_ptr<ChoiceDialog> dialog(ChoiceDialog::informationDialog(
        informationTitle,
        {{QStringLiteral("Setlists"), setlistsUsable, setlistsUsable},
         {QStringLiteral("Pads"), padsUsable, padsUsable},
         {QStringLiteral("Config"), configUsable, configUsable}},
        styleSheet));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QList<bool> parts = dialog->states();
    dialog.reset();

    if (parts.at(0)) {
        const QList<setlist> before = virtualKestilData->setlists;
        const bool setlistsWereSaved = before == keptSetlists;
        bool cancelled = false;
        QStringList leftOut;
        const QList<setlist> kept = selectSetlistDialog(setlists, true, leftOut, &cancelled);
        if (!cancelled) {
            // Storing cuts what the device cannot hold; the user hears which setlists lost tracks.
            QStringList cut;
            for (const setlist &list : kept) {
                if (Kestil::cleanSetlist(list).tracks.size() < list.tracks.size())
                    cut.append(list.name);
            }
            tellLeftOut(leftOut + pastLimit, cut);
            virtualKestil->transferSetlist(kept);
            // Append keeps the setlists already here first: edits made to them are no more
            // saved than before, only a Replace makes the file's setlists the whole list.
            const bool appended = !before.isEmpty() && kept.mid(0, before.size()) == before;
            markComputerSideSaved(setlistsWereSaved || !appended, false, false);
        }
    }
    if (parts.at(1))
        virtualKestil->transferPads(pads);
    if (parts.at(2))
        virtualKestil->transferConfiguration(config);
    markComputerSideSaved(false, parts.at(1), parts.at(2));
    updateUX();
}

void MainWindow::onClick_exportSetlistToPDF()
{
    if (currentData->setlists.isEmpty())
        return;
    const int index = ui->tabWidget_setlist->currentIndex();
    if (index < 0 || index >= currentData->setlists.size()) {
        qWarning() << "No setlist for the current tab" << index;
        return;
    }
    const setlist list = currentData->setlists.at(index);
    qDebug() << list.name;
    if (list.tracks.isEmpty()) {
        popMessageBox(QStringLiteral("Empty setlist"),
                      QStringLiteral("The setlist does not contains tracks"), QMessageBox::Warning,
                      QMessageBox::Ok);
        return;
    }

    const QList<bool> columns = selectSetlistInformation(list);
    const QString path = saveTarget(
        chooseFile(FileDialogKind::Save, QStringLiteral("Export setlist"),
                   lastDirectory + QLatin1Char('/') + fileNameFromSetlist(list.name), pdfFilter),
        pdfSuffix);
    if (path.isEmpty())
        return;
    lastDirectory = QFileInfo(path).absolutePath();

    const bool existed = QFileInfo::exists(path);
    QFile probe(path);
    if (!probe.open(QIODevice::ReadWrite)) {
        popMessageBox(QStringLiteral("File already opened by another application"),
                      QStringLiteral("Close the file first and retry."), QMessageBox::Warning,
                      QMessageBox::Ok);
        return;
    }
    probe.close();

    if (!printSetlist(path, list, columns)) {
        // The probe made an empty file; nothing of it should stay.
        if (!existed)
            QFile::remove(path);
        popMessageBox(writeFailedTitle, pdfWriteFailedText, QMessageBox::Warning, QMessageBox::Ok);
    }
}

QList<bool> MainWindow::selectSetlistInformation(const setlist &list)
{
    const QList<bool> trackNamesOnly{false, false, false};
    if (!setlistHasTrackDetails(list.type))
        return trackNamesOnly;
    std::unique_ptr<ChoiceDialog> dialog(ChoiceDialog::informationDialog(
        informationTitle,
        {{QStringLiteral("BPM")}, {QStringLiteral("Key")}, {QStringLiteral("Length")}},
        styleSheet));
    if (dialog->exec() != QDialog::Accepted)
        return trackNamesOnly;
    return dialog->states();
}

QList<setlist> MainWindow::selectSetlistDialog(QList<setlist> candidates, bool appendMode,
                                               QStringList &leftOut, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (candidates.isEmpty())
        return {};

    QStringList names;
    for (const setlist &candidate : std::as_const(candidates))
        names.append(candidate.name);
    std::unique_ptr<ChoiceDialog> dialog(
        ChoiceDialog::setlistDialog(names, appendMode, styleSheet));
    const int result = dialog->exec();
    const QList<bool> ticked = dialog->states();
    dialog.reset();

    QList<setlist> chosen;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (ticked.value(i))
            chosen.append(candidates.at(i));
    }

    // Only Replace replaces: Escape or closing must not wipe the computer-side setlists.
    QList<setlist> kept;
    if (appendMode) {
        if (result == QDialog::Accepted) {
            kept = virtualKestilData->setlists;
        } else if (result != ChoiceDialog::RESULT_FIRST_EXTRA) {
            if (cancelled)
                *cancelled = true;
            return virtualKestilData->setlists;
        }
    }

    // Setlists already on the computer are never dropped; the chosen ones fill what room is left.
    const qsizetype room = qMax<qsizetype>(0, Kestil::maxDeviceSetlists - kept.size());
    for (qsizetype i = room; i < chosen.size(); ++i)
        leftOut.append(chosen.at(i).name);
    if (chosen.size() > room)
        chosen.resize(room);
    return kept + chosen;
}

void MainWindow::tellLeftOut(const QStringList &setlists, const QStringList &cutSetlists)
{
    if (setlists.isEmpty() && cutSetlists.isEmpty())
        return;
    const auto names = [](const QStringList &list) {
        QStringList shown;
        for (const QString &name : list.mid(0, namesShownAtMost))
            shown.append(escaped(name));
        const QString joined = shown.join(QStringLiteral(", "));
        if (list.size() <= namesShownAtMost)
            return joined;
        return moreNamesText.arg(joined, QString::number(list.size() - namesShownAtMost));
    };
    QString text;
    if (!setlists.isEmpty())
        text += leftOutText.arg(Kestil::maxDeviceSetlists).arg(names(setlists));
    if (!cutSetlists.isEmpty())
        text += tracksLeftOutText.arg(Kestil::maxTracksPerSetlist)
                    .arg(Modes_toString.value(Kestil::shortSetlistType))
                    .arg(Kestil::maxTracksShortSetlist)
                    .arg(names(cutSetlists));
    popMessageBox(setlists.isEmpty() ? tracksLeftOutTitle : leftOutTitle, text,
                  QMessageBox::Warning, QMessageBox::Ok);
}
