// Debug page: serial number and date code, test mode, merge and split of firmware packages,
// and the files dropped on the window.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "filemanager.h"
#include "kestil.h"
#include "utils.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString imageSuffix = QStringLiteral("bin");
const QString hexSuffix = QStringLiteral("hex");
const QString manifestSuffix = QStringLiteral("json");
const QString packageSuffix = QStringLiteral("kbf");
const QString manifestFileName = QStringLiteral("manifest.json");
const QString binaryFileName = QStringLiteral("binary.bin");

const QString mergeMissingTitle = QStringLiteral("Merge not possible");
const QString mergeMissingText =
    QStringLiteral("<p align='center'>Drop %1 on the window first.</p>");
const QString mergeSameText =
    QStringLiteral("<p align='center'>The merged file cannot replace the image or the manifest it "
                   "is made of.<br>Choose another name.</p>");
const QString mergeFailedTitle = QStringLiteral("Merge failed");
const QString mergeFailedText =
    QStringLiteral("<p align='center'>The merged file could not be written.<br>The log tells "
                   "why.</p>");
const QString splitMissingTitle = QStringLiteral("Split not possible");
const QString splitMissingText =
    QStringLiteral("<p align='center'>Drop a firmware package (.kbf) on the window first.</p>");
const QString splitFailedTitle = QStringLiteral("Split failed");
const QString splitUnreadableText = QStringLiteral(
    "<p align='center'>The package was not split, so nothing was written.<br>%1</p>");
const QString splitUnwrittenText =
    QStringLiteral("<p align='center'>%1 and %2 could not be written to<br>%3</p>");
const QString splitHalfWrittenText =
    QStringLiteral("<p align='center'>Only %1 was written to<br>%3<br>%2 could not be written, "
                   "and %1 could not be set back as it was.</p>");
const QString splitReplaceTitle = QStringLiteral("Replace files?");
const QString splitReplaceText =
    QStringLiteral("<p align='center'>%1 already in<br>%2<br>Replace with the parts of the "
                   "package?</p>");
const QString splitDoneTitle = QStringLiteral("Package split");
const QString splitDoneText =
    QStringLiteral("<p align='center'>%1 and %2 were written to<br>%3</p>");

// Paths are shown as typed, never as markup, and shortened in the middle to fit.
void showPath(QLabel *label, const QString &path)
{
    // The tooltip is wrapped in <qt> so it is read as rich text, and the path is escaped, so a
    // name holding '<' or '&' still shows exactly as typed while the label shows a middle-elided
    // copy sized to the label's current width.
    const QString shown = QDir::toNativeSeparators(path);
    label->setTextFormat(Qt::PlainText);
    label->setText(label->fontMetrics().elidedText(shown, Qt::ElideMiddle, label->width()));
    label->setToolTip(QStringLiteral("<qt>") + shown.toHtmlEscaped() + QStringLiteral("</qt>"));
}

// When both files exist, their canonical paths resolve links and "..", so a link to the image
// counts as the image. Otherwise only the absolute paths are compared, as for an output that does
// not exist yet.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

// The chain stops at the first failure: a short write, such as 10 of 12 bytes, returns false
// before the flush. Nothing is committed here, so the caller decides whether the file replaces the
// old one.
bool writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// readAll gives no failure of its own, so the device error is checked after it to tell an empty
// file from a failed read.
bool readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool replaceWith(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The commit runs only after the whole write and flush succeed, so on failure the file at path
    // keeps its old content.
    return writeWhole(file, bytes) && file.commit();
}

// The file a save to path landed in: the save follows a link named path.
QString canonicalOf(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist; the path is then returned as
    // given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

quint32 currentEpochSeconds()
{
    // Milliseconds are divided down to whole seconds, then cast to 32 unsigned bits, which holds
    // the count until the year 2106.
    return quint32(QDateTime::currentMSecsSinceEpoch() / 1000);
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted here; the kind of file is sorted out only on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // URLs are handled in order, and a later file of a kind replaces an earlier one. Dropping
    // a.bin and b.bin together leaves b.bin as the image.
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Only regular files are read: a pipe would never end, and other suffixes may be huge.
        if (info.isFile()) {
            const QString suffix = info.suffix();
            if (suffix == imageSuffix || suffix == hexSuffix) {
                // Both .bin and .hex become the image path used by merge, and both get a CRC
                // shown, but only .bin is loaded.
                droppedBinaryPath = path;
                showPath(ui->label_binary_filename, path);
                ui->line_crc32->setText(QString::number(calculateCRC32(path)));
                // No reader turns Intel HEX text into image bytes, so a hex file is not loaded.
                if (suffix == imageSuffix && !ui->push_debug->isHidden())
                    loadFile(path);
            } else if (suffix == manifestSuffix) {
                droppedJsonPath = path;
                showPath(ui->label_json_filename, path);
            } else if (suffix == packageSuffix) {
                droppedPackagePath = path;
                showPath(ui->label_kbf_filename, path);
                // A package is loaded whether or not the debug button is shown.
                loadFile(path);
            }
        }
        // This check is outside the regular-file test, so any entry with that name shows the
        // button. Because it runs after the suffix branch, an image dropped earlier in the same
        // drop is not loaded, while one later in the list is.
        if (info.fileName() == revealName())
            ui->push_debug->show();
    }
    // The drop is accepted even when no URL was used.
    event->acceptProposedAction();
}

void MainWindow::onEpochTimerTimeout()
{
    // The value is kept beside the label, so the date code sent is the one on screen.
    epochSeconds = currentEpochSeconds();
    epochShown = true;
    ui->label_unix_time->setText(QString::number(epochSeconds));
}

void MainWindow::onClick_setSNAndCode()
{
    const int serialNumber = ui->spinbox_sn->value();
    // The spin box moves on before sending, so the next press sends the next number. At the box's
    // maximum, setValue clamps and the same number repeats.
    ui->spinbox_sn->setValue(serialNumber + 1);
    // The unsigned seconds kept with the label: its text read as a signed 32-bit number would
    // give 0 from 2038 on.
    const quint32 dateCode = epochShown ? epochSeconds : currentEpochSeconds();
    // Before the timer first fires, the date code is the current time.
    kestil->setSerialNumber(quint32(serialNumber));
    kestil->setDateCode(dateCode);
}

void MainWindow::onClick_startTestMode()
{
    kestil->startTestMode();
}

void MainWindow::onClick_mergeBinary()
{
    // Both parts can be missing: the text then reads "an image (.bin) and a manifest (.json)".
    QStringList missing;
    if (droppedBinaryPath.isEmpty())
        missing.append(QStringLiteral("an image (.bin)"));
    if (droppedJsonPath.isEmpty())
        missing.append(QStringLiteral("a manifest (.json)"));
    if (!missing.isEmpty()) {
        popMessageBox(mergeMissingTitle,
                      mergeMissingText.arg(missing.join(QStringLiteral(" and "))),
                      QMessageBox::Warning, QMessageBox::Ok);
        return;
    }

    // saveTarget adds the .kbf suffix and asks before replacing, returning empty when the user
    // cancels or declines.
    const QString output =
        saveTarget(chooseFile(FileDialogKind::Save, QStringLiteral("Create merged file"),
                              lastDirectory, QStringLiteral("KBF File (*.kbf)")),
                   packageSuffix);
    if (output.isEmpty())
        return;
    // An output that is one of the inputs, even through a link, is refused before anything is
    // opened for writing.
    if (sameFile(output, droppedBinaryPath) || sameFile(output, droppedJsonPath)) {
        popMessageBox(mergeMissingTitle, mergeSameText, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // A box appears only when mergeFiles returns false.
    if (!FileManager::mergeFiles(droppedBinaryPath, droppedJsonPath, output))
        popMessageBox(mergeFailedTitle, mergeFailedText, QMessageBox::Warning, QMessageBox::Ok);
}

void MainWindow::onClick_unmergeBinary()
{
    if (droppedPackagePath.isEmpty()) {
        popMessageBox(splitMissingTitle, splitMissingText, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // The manifest's own bytes and the whole image: merged again they give the same package.
    QByteArray manifest;
    QByteArray image;
    QString reason;
    // On failure the reason is escaped, because the box text is markup.
    if (!FileManager::splitPackage(droppedPackagePath, manifest, image, &reason)) {
        popMessageBox(splitFailedTitle, splitUnreadableText.arg(escaped(reason)),
                      QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // The parts go into the package's own folder. The result is not used, because
    // saveBinaryAndManifest shows its own messages.
    saveBinaryAndManifest(image, manifest, QFileInfo(droppedPackagePath).absolutePath());
}

bool MainWindow::saveBinaryAndManifest(const QByteArray &binary, const QByteArray &manifest,
                                       const QString &folder)
{
    const QDir dir(folder);
    const QString manifestPath = dir.filePath(manifestFileName);
    const QString binaryPath = dir.filePath(binaryFileName);
    // The folder is escaped because it goes into the rich-text boxes below.
    const QString shownFolder = escaped(QDir::toNativeSeparators(dir.absolutePath()));

    QStringList present;
    // Only files that exist are named. With just the image present, the text reads "binary.bin
    // is".
    for (const QString &path : {manifestPath, binaryPath}) {
        if (QFileInfo::exists(path))
            present.append(QFileInfo(path).fileName());
    }
    if (!present.isEmpty()) {
        const QString what = present.size() == 1
                                 ? present.first() + QStringLiteral(" is")
                                 : present.join(QStringLiteral(" and ")) + QStringLiteral(" are");
        // Answering No or closing the box returns false with nothing written.
        if (popMessageBox(splitReplaceTitle, splitReplaceText.arg(what, shownFolder),
                          QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }

    // Both parts are complete on disk before either replaces a file. QSaveFile commits even
    // when its buffer failed to reach the disk, so the flushes are checked first.
    QSaveFile manifestFile(manifestPath);
    QSaveFile binaryFile(binaryPath);
    const bool manifestWritten = writeWhole(manifestFile, manifest);
    if (!manifestWritten)
        qDebug() << "Failed to open file for writing:" << manifestPath;
    // The image is written only after the manifest is, so a failed manifest never leaves a pending
    // image.
    const bool binaryWritten = manifestWritten && writeWhole(binaryFile, binary);
    if (manifestWritten && !binaryWritten)
        qDebug() << "Failed to open binary file for writing:" << binaryPath;
    // Two files cannot be replaced at once: the earlier manifest is kept to be put back should
    // the image not take its place after the manifest has.
    const bool hadManifest = QFileInfo::exists(manifestPath);
    QByteArray earlierManifest;
    // A folder without a manifest counts as kept. If the earlier manifest cannot be read, nothing
    // is committed, because it could not be put back.
    const bool earlierKept = !hadManifest || readWhole(manifestPath, &earlierManifest);
    if (!earlierKept)
        qDebug() << "Failed to read the earlier manifest:" << manifestPath;
    // The checks short-circuit, so the manifest is committed only when both scratch files are
    // whole and the earlier manifest is in hand. A failed commit leaves the earlier manifest in
    // place.
    if (!binaryWritten || !earlierKept || !manifestFile.commit()) {
        popMessageBox(splitFailedTitle,
                      splitUnwrittenText.arg(manifestFileName, binaryFileName, shownFolder),
                      QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    // Here the manifest has already replaced its file, so a failed image commit must undo it.
    if (!binaryFile.commit()) {
        qDebug() << "Failed to replace" << binaryPath << "-" << binaryFile.errorString();
        // With no earlier manifest, the new one is removed at the path canonicalOf gives, which is
        // the file the commit landed in.
        const bool restored = hadManifest ? replaceWith(manifestPath, earlierManifest)
                                          : QFile::remove(canonicalOf(manifestPath));
        if (!restored)
            qDebug() << "Failed to set back" << manifestPath;
        // When the undo worked, the text says neither file was written. Otherwise it says only the
        // manifest was.
        popMessageBox(splitFailedTitle,
                      (restored ? splitUnwrittenText : splitHalfWrittenText)
                          .arg(manifestFileName, binaryFileName, shownFolder),
                      QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    popMessageBox(splitDoneTitle, splitDoneText.arg(manifestFileName, binaryFileName, shownFolder),
                  QMessageBox::Information, QMessageBox::Ok);
    return true;
}
