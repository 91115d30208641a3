// The Debug page of the real main window without a device: files dropped on the window, the
// reveal of the page, the Unix time, and merging and splitting firmware packages.
#include "commitfailure.h"
#include "filemanager.h"
#include "filesizelimit.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "utils.h"
#include "windowfixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Returns "(missing)" instead of an empty array when the file can't be opened, so a missing file
// never compares equal to an expected empty or short content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// QVERIFY2 and QCOMPARE here return only from this helper, not from the calling test, so the
// caller goes on after a failed write; the failure is still recorded against the test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Fills a deterministic byte pattern, so the same size always gives the same image and expected
// packages can be rebuilt later; for example byte 0 is 11, byte 1 is 48 and byte 7 is (7*37+11) &
// 0xFF = 14.
QByteArray testImage(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

// Builds the package layout the tests expect merge to write: a 4-byte big-endian manifest length,
// the manifest, then the image. A 60-byte manifest gives the prefix 00 00 00 3C.
QByteArray container(const QByteArray &manifest, const QByteArray &image)
{
    char length[4];
    qToBigEndian<qint32>(qint32(manifest.size()), length);
    return QByteArray(length, 4) + manifest + image;
}

// XORing the CRC with a non-zero crcXor makes it disagree with the image; bad.kbf uses 1, which
// flips the lowest bit. The uneven spacing makes the bytes differ from any JSON serializer's
// output, so a merge/split round trip only matches if the manifest is copied verbatim.
QByteArray singleManifest(const QByteArray &image, quint32 crcXor = 0)
{
    return "{\n  \"type\": \"official\",   \"version\": 7,\n  \"crc\": " +
           QByteArray::number(calculateCRC32(image) ^ crcXor) + "\n}\n";
}

// Two segments, and 20 bytes past the last that no segment names.
QByteArray multiManifest(const QByteArray &image)
{
    // Lower-case hex of the SHA-256 of the given bytes, as each segment's "sha256" value.
    const auto sha = [](const QByteArray &bytes) {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    // The boot segment covers bytes 0..39 and the app segment covers the next size-60 bytes. For a
    // 3000-byte image the app covers 40..2979, so bytes 2980..2999 belong to no segment.
    const QJsonArray segments{QJsonObject{{"address", "0x08000000"},
                                          {"size", 40},
                                          {"name", "boot"},
                                          {"sha256", sha(image.left(40))}},
                              QJsonObject{{"address", "0x08010000"},
                                          {"size", image.size() - 60},
                                          {"name", "app"},
                                          {"sha256", sha(image.mid(40, image.size() - 60))}}};
    // Serialized compactly, unlike singleManifest's hand spacing, so both manifest styles are
    // covered.
    return QJsonDocument(QJsonObject{{"version", 9}, {"type", "BIN_MULTI"}, {"segments", segments}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Each data row gets a fresh temporary folder and a fresh window from init(), and cleanup() hands
// the window back. The fixture itself is made once and keeps the recorded boxes, answers and file
// requests between init and cleanup.
class TestMainWindowDebug : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dragEnter_data();
    void dragEnter();
    void drops_data();
    void drops();
    void pathsShowAsPlainText();
    void pageTextsFit();
    void unixTime();
    void mergeSplitMerge_data();
    void mergeSplitMerge();
    void mergeRefusals_data();
    void mergeRefusals();
    void mergeSuffix_data();
    void mergeSuffix();
    void splitRefusals_data();
    void splitRefusals();
    void splitImageNotPutInPlace_data();
    void splitImageNotPutInPlace();

private:
    // Paths point into the current row's temporary folder, which init() replaces for every row.
    QString file(const QString &name) const { return folder->filePath(name); }
    // Drags the files (or URLs) over the window and drops them, as the desktop would: Qt
    // delivers a drop only to the widget that accepted the drag's entry.
    bool drop(const QList<QUrl> &urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        // The events are placed in the middle of the window, so they reach the window itself and
        // not the edge of some child.
        const QPoint middle(window->width() / 2, window->height() / 2);
        QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        // The drop is only sent after an accepted enter; a false result tells the caller that the
        // window refused the drag.
        if (!enter.isAccepted())
            return false;
        QDropEvent event(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
        return event.isAccepted();
    }
    bool dropFiles(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << (name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(file(name)));
        return drop(urls);
    }
    void prepareFiles();

    // Created once in initTestCase; window and ui are taken from it in init and must not be used
    // after cleanup calls destroy().
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<QTemporaryDir> folder;
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
    // The labels' texts before any drop. The drops test compares against them to show that a label
    // was left unchanged.
    QString binaryPlaceholder;
    QString jsonPlaceholder;
    QString kbfPlaceholder;
};

void TestMainWindowDebug::initTestCase()
{
    // One fixture for the whole test case; only the window is made again for each row.
    fixture = std::make_unique<WindowFixture>();
}

void TestMainWindowDebug::init()
{
    // Replacing the unique_ptr deletes the previous row's QTemporaryDir, which removes its folder,
    // so no row sees another row's files.
    folder = std::make_unique<QTemporaryDir>();
    // The files are written before the window is made, so they already exist for every drop.
    prepareFiles();
    window = fixture->make();
    ui = window->ui;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The placeholders are taken after the window is exposed and before any drop.
    binaryPlaceholder = ui->label_binary_filename->text();
    jsonPlaceholder = ui->label_json_filename->text();
    kbfPlaceholder = ui->label_kbf_filename->text();
}

void TestMainWindowDebug::cleanup()
{
    // Recorded boxes, queued answers and file requests are cleared so the next row starts counting
    // from zero. The reveal setting is removed so a row that sets it can't change the reveal name
    // for later rows.
    fixture->destroy();
    fixture->boxes.clear();
    fixture->boxAnswers.clear();
    fixture->fileRequests.clear();
    fixture->fileAnswers.clear();
    WindowFixture::settings().remove(MainWindow::revealNameSetting);
}

void TestMainWindowDebug::prepareFiles()
{
    // fw.bin and FW.BIN differ only in case. Both exist side by side on a case-sensitive file
    // system, and the drops rows use them to show that the suffix match is case-sensitive.
    writeAll(file("fw.bin"), "123456789");
    writeAll(file("FW.BIN"), "123456789");
    writeAll(file("fw.hex"), ":00000001FF\n");
    writeAll(file("notes.json"), "{}");
    // The reveal files are empty because only their names matter to the drop.
    writeAll(file("trace.opener"), "");
    writeAll(file("Trace.Opener"), "");
    writeAll(file("open.sesame"), "");
    // good.kbf carries the image's true CRC-32. bad.kbf carries that CRC XOR 1, so it fails the
    // check while keeping the same size and layout.
    const QByteArray image = testImage(300);
    writeAll(file("good.kbf"), container(singleManifest(image), image));
    writeAll(file("bad.kbf"), container(singleManifest(image, 1), image));
    // FIFOs have no writer here, so opening one for reading would block. The drops rows check that
    // pipes named like a binary, a package or another file are returned from at once.
    for (const char *name : {"pipe.bin", "pipe.kbf", "film.mp4"})
        QCOMPARE(mkfifo(QFile::encodeName(file(name)).constData(), 0600), 0);
    // The "fifo" subfolder also gives mergeRefusals a real path segment for
    // "fifo/../links/notes.kbf".
    QVERIFY(QDir(folder->path()).mkdir("fifo"));
    QCOMPARE(mkfifo(QFile::encodeName(file("fifo/trace.opener")).constData(), 0600), 0);
}

void TestMainWindowDebug::dragEnter_data()
{
    QTest::addColumn<bool>("withUrls");
    // Only drags carrying URLs are accepted; the same path offered as plain text is refused.
    QTest::newRow("files are accepted") << true;
    QTest::newRow("text alone is not") << false;
}

void TestMainWindowDebug::dragEnter()
{
    QFETCH(bool, withUrls);
    QMimeData mime;
    if (withUrls)
        mime.setUrls({QUrl::fromLocalFile(file("fw.bin"))});
    else
        mime.setText(file("fw.bin"));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
    // The accepted state of the enter event alone tells whether the window would take a drop.
    QCOMPARE(event.isAccepted(), withUrls);
    // The drag goes away again: Qt forgets its target.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
}

void TestMainWindowDebug::drops_data()
{
    // Each row lists one or more drops (an inner list is one drop, in order) and then the state
    // the window must show afterwards.
    QTest::addColumn<QString>("revealSetting"); // empty: the default
    QTest::addColumn<QList<QStringList>>("drops");
    QTest::addColumn<QString>("binary"); // file shown; empty: the placeholder stays
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("kbf");
    QTest::addColumn<bool>("debugShown");
    QTest::addColumn<QString>("loaded"); // the firmware file loaded for the update; empty: none
    QTest::addColumn<QStringList>("boxes");

    using Drops = QList<QStringList>;
    const QStringList none;
    const QString no; // the placeholder stays, nothing loaded
    const QString bin = QStringLiteral("fw.bin");
    const QString crc = QStringLiteral("3421780262"); // of "123456789"
    QTest::newRow("bin before the reveal: path and CRC")
        << no << Drops{{"fw.bin"}} << bin << crc << no << no << false << no << none;
    QTest::newRow("bin after the reveal") << no << Drops{{"trace.opener"}, {"fw.bin"}} << bin << crc
                                          << no << no << true << bin << none;
    // The capital .BIN suffix is not taken as a binary, so no path, CRC or load results. The page
    // shows only because of the trace.opener drop before it.
    QTest::newRow("BIN in capitals only counts for the reveal")
        << no << Drops{{"trace.opener"}, {"FW.BIN"}} << no << no << no << no << true << no << none;
    // A hex file gets its path and its own CRC-32 shown, yet firmwareLoaded stays false even with
    // the page revealed.
    QTest::newRow("hex: path and CRC, not loaded")
        << no << Drops{{"trace.opener", "fw.hex"}} << "fw.hex"
        << QString::number(calculateCRC32(QByteArray(":00000001FF\n"))) << no << no << true << no
        << none;
    QTest::newRow("json") << no << Drops{{"notes.json"}} << no << no << "notes.json" << no << false
                          << no << none;
    // A valid package is loaded and its path shown even though the Debug page stays hidden.
    QTest::newRow("good package while the page is hidden")
        << no << Drops{{"good.kbf"}} << no << no << no << "good.kbf" << false << "good.kbf" << none;
    // A package whose CRC doesn't match still has its path shown, but nothing is loaded and
    // exactly one box titled "Firmware not loaded" comes up.
    QTest::newRow("bad package: shown, not loaded")
        << no << Drops{{"bad.kbf"}} << no << no << no << "bad.kbf" << false << no
        << QStringList{"Firmware not loaded"};
    QTest::newRow("reveal name in another case")
        << no << Drops{{"Trace.Opener"}} << no << no << no << no << false << no << none;
    QTest::newRow("reveal name from the setting")
        << "open.sesame" << Drops{{"open.sesame"}} << no << no << no << no << true << no << none;
    QTest::newRow("the default no longer reveals once the setting names another")
        << "open.sesame" << Drops{{"trace.opener"}} << no << no << no << no << false << no << none;
    // Within one drop the files are handled in order. The reveal comes first, so fw.bin, being the
    // last firmware in the drop, is the one loaded over good.kbf.
    QTest::newRow("several files in one drop, in order")
        << no << Drops{{"trace.opener", "good.kbf", "notes.json", "fw.bin"}} << bin << crc
        << "notes.json"
        << "good.kbf" << true << bin << none;
    // Here good.kbf comes after fw.bin, so it replaces the loaded binary while fw.bin's path and
    // CRC stay shown.
    QTest::newRow("the last load wins")
        << no << Drops{{"trace.opener", "fw.bin", "good.kbf"}} << bin << crc << no << "good.kbf"
        << true << "good.kbf" << none;
    // The drop of web addresses is still accepted, but neither URL is treated as a file, not even
    // the one carrying the reveal name.
    QTest::newRow("a web address is not a file")
        << no << Drops{{"https://example.com/fw.bin", "https://example.com/trace.opener"}} << no
        << no << no << no << false << no << none;
    // Nothing changes for pipes, and the row only finishes because none of them is opened for
    // reading.
    QTest::newRow("pipes return at once and are not read")
        << no << Drops{{"pipe.bin", "pipe.kbf", "film.mp4"}} << no << no << no << no << false << no
        << none;
    // The reveal is judged by the name alone, so a FIFO in a subfolder still shows the page.
    QTest::newRow("a pipe with the reveal name still reveals")
        << no << Drops{{"fifo/trace.opener"}} << no << no << no << no << true << no << none;
}

void TestMainWindowDebug::drops()
{
    QFETCH(QString, revealSetting);
    QFETCH(QList<QStringList>, drops);
    QFETCH(QString, binary);
    QFETCH(QString, crc);
    QFETCH(QString, json);
    QFETCH(QString, kbf);
    QFETCH(bool, debugShown);
    QFETCH(QString, loaded);
    QFETCH(QStringList, boxes);

    // An empty column leaves the setting absent, which gives the default reveal name.
    if (!revealSetting.isEmpty())
        WindowFixture::settings().setValue(MainWindow::revealNameSetting, revealSetting);
    // The page button must start hidden, or debugShown would prove nothing.
    QVERIFY(ui->push_debug->isHidden());
    // The CRC field has no placeholder column, so its text before the drops is the value to
    // compare against when no CRC is expected.
    const QString crcBefore = ui->line_crc32->text();
    // Every drop must be accepted, including the web-address and pipe rows.
    for (const QStringList &names : drops)
        QVERIFY(dropFiles(names));

    // An empty expectation means the label keeps the text read in init and the stored dropped path
    // stays empty.
    QCOMPARE(ui->label_binary_filename->text(),
             binary.isEmpty() ? binaryPlaceholder : file(binary));
    QCOMPARE(window->droppedBinaryPath, binary.isEmpty() ? QString() : file(binary));
    QCOMPARE(ui->line_crc32->text(), crc.isEmpty() ? crcBefore : crc);
    QCOMPARE(ui->label_json_filename->text(), json.isEmpty() ? jsonPlaceholder : file(json));
    QCOMPARE(window->droppedJsonPath, json.isEmpty() ? QString() : file(json));
    QCOMPARE(ui->label_kbf_filename->text(), kbf.isEmpty() ? kbfPlaceholder : file(kbf));
    QCOMPARE(window->droppedPackagePath, kbf.isEmpty() ? QString() : file(kbf));
    QCOMPARE(!ui->push_debug->isHidden(), debugShown);
    // firmwareLoaded and loadedFileName must agree: loaded only when a name is expected, and then
    // under exactly that name.
    QCOMPARE(window->firmwareLoaded, !loaded.isEmpty());
    QCOMPARE(window->loadedFileName, loaded);
    QCOMPARE(fixture->boxTitles(), boxes);
}

void TestMainWindowDebug::pathsShowAsPlainText()
{
    // A file name that is valid on disk but looks like HTML markup and an entity.
    const QString name = QStringLiteral("<b>bold<i>&amp;.json");
    writeAll(file(name), "{}");
    QVERIFY(dropFiles({name}));
    // With plain-text format the label shows the path literally instead of rendering the markup.
    QCOMPARE(ui->label_json_filename->textFormat(), Qt::PlainText);
    QCOMPARE(ui->label_json_filename->text(), file(name));
    // The tooltip must contain the escaped path, so the name appears as text there rather than as
    // markup.
    QVERIFY(ui->label_json_filename->toolTip().contains(file(name).toHtmlEscaped()));
}

// The page's small labels and buttons show all of their text, descenders and underscores too.
void TestMainWindowDebug::pageTextsFit()
{
    // These drops reveal the page and fill the file labels with full temporary paths, the longest
    // texts they will hold.
    QVERIFY(dropFiles({"trace.opener", "fw.bin", "notes.json", "good.kbf"}));
    ui->push_debug->click();
    // The page is checked only once the Unix time label holds its number.
    QTRY_VERIFY(window->epochShown);
    for (const QLabel *label :
         {ui->label_5, ui->label_unix, ui->label_unix_time, ui->label_crc32,
          ui->label_binary_filename, ui->label_json_filename, ui->label_kbf_filename}) {
        const QFontMetrics metrics = label->fontMetrics();
        const QRect room = label->contentsRect();
        // The font's full height, descenders included, must fit in the label's contents rectangle.
        QVERIFY2(metrics.height() <= room.height(), qPrintable(label->objectName()));
        // The text's full advance must fit the width; the failure message names the text that was
        // cut.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= room.width(),
                 qPrintable(label->text()));
    }
    // A button narrower than its size hint would cut its text.
    for (const QPushButton *button :
         {ui->push_sn, ui->push_test_mode, ui->push_merge, ui->push_unmerge})
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
}

void TestMainWindowDebug::unixTime()
{
    // Taking the time before and after the wait brackets the tick: the shown seconds must fall
    // between them. QTRY_VERIFY waits up to its default timeout for the first tick.
    const quint32 before = quint32(QDateTime::currentSecsSinceEpoch());
    QTRY_VERIFY(window->epochShown);
    const quint32 after = quint32(QDateTime::currentSecsSinceEpoch());
    QVERIFY(window->epochSeconds >= before && window->epochSeconds <= after);
    // The label shows exactly the stored seconds, in decimal.
    QCOMPARE(ui->label_unix_time->text(), QString::number(window->epochSeconds));
}

void TestMainWindowDebug::mergeSplitMerge_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("image");
    // The 5000-byte row round-trips a hand-spaced single manifest. The 3000-byte row round-trips
    // the compact multi-segment manifest, with 20 trailing bytes that no segment names.
    const QByteArray single = testImage(5000);
    QTest::newRow("single image, manifest spaced by hand") << singleManifest(single) << single;
    const QByteArray multi = testImage(3000);
    QTest::newRow("two segments and bytes past the last") << multiManifest(multi) << multi;
}

// Merge, split and merge again: the same bytes, the split parts in the package's own folder.
void TestMainWindowDebug::mergeSplitMerge()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, image);
    writeAll(file("image.bin"), image);
    writeAll(file("firmware.json"), manifest);
    // A subfolder that differs from lastDirectory, so the test can tell where the split parts
    // land.
    QVERIFY(QDir(folder->path()).mkdir("out"));
    // Setting lastDirectory lets the test check that the save dialog opens there.
    window->lastDirectory = folder->path();

    QVERIFY(dropFiles({"image.bin", "firmware.json"}));
    // The answer is queued before the click and has no suffix, so the merge must add ".kbf"; the
    // file read back is out/merged.kbf.
    fixture->fileAnswers << file("out/merged");
    ui->push_merge->click();
    QCOMPARE(fixture->fileRequests.size(), 1);
    QCOMPARE(fixture->fileRequests.first().kind, MainWindow::FileDialogKind::Save);
    QCOMPARE(fixture->fileRequests.first().caption, QStringLiteral("Create merged file"));
    QCOMPARE(fixture->fileRequests.first().filter, QStringLiteral("KBF File (*.kbf)"));
    QCOMPARE(fixture->fileRequests.first().folder, folder->path());
    const QByteArray merged = readAll(file("out/merged.kbf"));
    // The merged file must hold the length prefix, the manifest and the image byte for byte.
    QCOMPARE(merged, container(manifest, image));

    // Dropping the merged package makes it the split's input. Its parts are expected in out, the
    // package's folder, and not in lastDirectory.
    QVERIFY(dropFiles({"out/merged.kbf"}));
    ui->push_unmerge->click();
    QCOMPARE(fixture->boxTitles(), QStringList{"Package split"});
    QCOMPARE(fixture->boxes.first().icon, QMessageBox::Information);
    QVERIFY(fixture->boxes.first().text.contains(file("out")));
    // The manifest comes back byte for byte, the hand spacing included, and the image in full,
    // trailing bytes too.
    QCOMPARE(readAll(file("out/manifest.json")), manifest);
    QCOMPARE(readAll(file("out/binary.bin")), image);

    // Merging the split parts again must give exactly the first merged bytes.
    QVERIFY(dropFiles({"out/binary.bin", "out/manifest.json"}));
    fixture->fileAnswers << file("again.kbf");
    ui->push_merge->click();
    QCOMPARE(readAll(file("again.kbf")), merged);
    // The merge dialog does not move the last folder.
    QCOMPARE(window->lastDirectory, folder->path());
    // The second merge adds no box, so the only title is still the split's.
    QCOMPARE(fixture->boxTitles(), QStringList{"Package split"});
}

void TestMainWindowDebug::mergeRefusals_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("answer"); // the file chosen; empty: cancelled
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("asked");        // the file dialog opened
    QTest::addColumn<QString>("mentioned"); // in the box's text

    // No file dialog opens when an input is missing, and the box names what is missing.
    QTest::newRow("nothing dropped")
        << QStringList() << QString() << QStringList{"Merge not possible"} << false
        << "an image (.bin) and a manifest (.json)";
    QTest::newRow("no manifest dropped")
        << QStringList{"fw.bin"} << QString() << QStringList{"Merge not possible"} << false
        << "a manifest (.json)";
    // A name without the suffix gets it, so only a link named like a package can be an input.
    QTest::newRow("output is the image, through a link")
        << QStringList{"fw.bin", "notes.json"} << "links/fw.kbf"
        << QStringList{"Merge not possible"} << true << "cannot replace";
    // This path differs as text from notes.json but resolves through the link to it. The merge
    // refuses because the output would replace one of its own inputs.
    QTest::newRow("output is the manifest, through another path")
        << QStringList{"fw.bin", "notes.json"} << "fifo/../links/notes.kbf"
        << QStringList{"Merge not possible"} << true << "cannot replace";
    // Without a queued answer the dialog counts as cancelled: one file request and no box.
    QTest::newRow("cancelled") << QStringList{"fw.bin", "notes.json"} << QString() << QStringList()
                               << true << QString();
    // A folder that doesn't exist makes the write fail after the dialog, giving "Merge failed".
    QTest::newRow("output folder missing")
        << QStringList{"fw.bin", "notes.json"} << "nowhere/out.kbf" << QStringList{"Merge failed"}
        << true << QString();
}

void TestMainWindowDebug::mergeRefusals()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, asked);
    QFETCH(QString, mentioned);

    // init gives each row a new folder, so the links folder and links are made anew each time.
    QVERIFY(QDir(folder->path()).mkdir("links"));
    // Links named like packages, pointing at the binary and the manifest.
    QVERIFY(QFile::link(file("fw.bin"), file("links/fw.kbf")));
    QVERIFY(QFile::link(file("notes.json"), file("links/notes.kbf")));
    // The "nothing dropped" row must click merge with no input at all.
    if (!dropped.isEmpty())
        QVERIFY(dropFiles(dropped));
    if (!answer.isEmpty())
        fixture->fileAnswers << file(answer);
    ui->push_merge->click();
    QCOMPARE(fixture->fileRequests.size(), asked ? 1 : 0);
    QCOMPARE(fixture->boxTitles(), boxes);
    if (!mentioned.isEmpty())
        QVERIFY2(fixture->boxes.first().text.contains(mentioned),
                 qPrintable(fixture->boxes.first().text));
    // Whatever the refusal, both inputs keep their bytes.
    QCOMPARE(readAll(file("fw.bin")), QByteArray("123456789"));
    QCOMPARE(readAll(file("notes.json")), QByteArray("{}"));
    // No new package appears among the folder's files; only the two written in prepareFiles
    // remain.
    QCOMPARE(QDir(folder->path()).entryList({"*.kbf"}, QDir::Files),
             (QStringList{"bad.kbf", "good.kbf"}));
}

void TestMainWindowDebug::mergeSuffix_data()
{
    QTest::addColumn<QString>("existing"); // a file there before; empty: none
    QTest::addColumn<QString>("typed");
    // A non-zero value is queued as the answer to the window's own replace question; with 0 no
    // answer is queued and no box may appear.
    QTest::addColumn<int>("replaceAnswer"); // to the replace question; 0: none may come
    QTest::addColumn<QString>("written");   // empty: nothing written

    QTest::newRow("new name gets the suffix") << QString() << "merged" << 0 << "merged.kbf";
    QTest::newRow("typed without suffix over an existing file: No keeps it")
        << "merged.kbf"
        << "merged" << int(QMessageBox::No) << QString();
    QTest::newRow("typed without suffix over an existing file: Yes replaces it")
        << "merged.kbf"
        << "merged" << int(QMessageBox::Yes) << "merged.kbf";
    // The name already ends in the suffix, case aside, so the save dialog would have asked about
    // replacing and the window doesn't ask again.
    QTest::newRow("name with its suffix in capitals: the dialog asked already")
        << "MERGED.KBF"
        << "MERGED.KBF" << 0 << "MERGED.KBF";
    QTest::newRow("name holding a dot gets the suffix") << QString() << "Set.1" << 0 << "Set.1.kbf";
    // The suffix is added after "Live 2.0", and the file named exactly "Live 2.0" keeps its old
    // content.
    QTest::newRow("name holding a dot gets the suffix, the file of that name stays")
        << "Live 2.0"
        << "Live 2.0" << 0 << "Live 2.0.kbf";
    // A trailing dot is dropped before the suffix, so "merged." writes merged.kbf, not
    // merged..kbf.
    QTest::newRow("trailing dot: the suffix takes its place")
        << QString() << "merged." << 0 << "merged.kbf";
    QTest::newRow("trailing dot over an existing file: No keeps it")
        << "merged.kbf"
        << "merged." << int(QMessageBox::No) << QString();
    QTest::newRow("trailing dot over an existing file: Yes replaces it")
        << "merged.kbf"
        << "merged." << int(QMessageBox::Yes) << "merged.kbf";
}

void TestMainWindowDebug::mergeSuffix()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(int, replaceAnswer);
    QFETCH(QString, written);

    // A 700-byte image with its matching single manifest.
    const QByteArray image = testImage(700);
    const QByteArray manifest = singleManifest(image);
    writeAll(file("image.bin"), image);
    writeAll(file("firmware.json"), manifest);
    const QByteArray old = "an older package";
    if (!existing.isEmpty())
        writeAll(file(existing), old);
    window->lastDirectory = folder->path();
    QVERIFY(dropFiles({"image.bin", "firmware.json"}));
    // Boxes from the drop are cleared, so only the merge's boxes are compared.
    fixture->boxes.clear();
    // The answer is queued only when a replace question is expected.
    if (replaceAnswer)
        fixture->boxAnswers << replaceAnswer;
    // The typed name is given as the dialog's answer, suffix or not.
    fixture->fileAnswers << file(typed);
    ui->push_merge->click();

    if (replaceAnswer) {
        QCOMPARE(fixture->boxTitles(), QStringList{"Replace file?"});
        const WindowFixture::Box &box = fixture->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Question);
        // The replace question offers exactly Yes and No.
        QCOMPARE(box.buttons, int(QMessageBox::Yes | QMessageBox::No));
        // The question names both the existing file and its folder.
        QVERIFY2(box.text.contains(existing) && box.text.contains(folder->path()),
                 qPrintable(box.text));
    } else {
        QCOMPARE(fixture->boxTitles(), QStringList());
    }
    // The written package holds the new manifest and image in the container layout.
    if (!written.isEmpty())
        QCOMPARE(readAll(file(written)), container(manifest, image));
    // The existing file is left alone unless it is the one written; on No it keeps "an older
    // package".
    if (!existing.isEmpty() && existing != written)
        QCOMPARE(readAll(file(existing)), old);
    // Neither the merge nor its replace question changes lastDirectory.
    QCOMPARE(window->lastDirectory, folder->path());
}

void TestMainWindowDebug::splitRefusals_data()
{
    // The package and the split parts all live in the temporary folder, so the parts are written
    // beside it.
    QTest::addColumn<QString>("package"); // dropped; empty: none
    QTest::addColumn<bool>("oldParts");   // manifest.json and binary.bin are there already
    QTest::addColumn<int>("replaceAnswer");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("mentioned");
    QTest::addColumn<bool>("written");

    QTest::newRow("nothing dropped")
        << QString() << false << 0 << false << QStringList{"Split not possible"} << ".kbf" << false;
    // The failure box names the failing check, here CRC-32.
    QTest::newRow("bad package: the reason")
        << "bad.kbf" << false << 0 << false << QStringList{"Split failed"} << "CRC-32" << false;
    QTest::newRow("old parts kept when the user says No")
        << "good.kbf" << true << int(QMessageBox::No) << false << QStringList{"Replace files?"}
        << "manifest.json and binary.bin are already" << false;
    // On Yes the split goes on and ends with "Package split".
    QTest::newRow("old parts replaced on Yes")
        << "good.kbf" << true << int(QMessageBox::Yes) << false
        << QStringList{"Replace files?", "Package split"} << "" << true;
    // A 100-byte file size limit makes the writes fail after Yes. Both old parts keep their bytes,
    // and the box says the split failed.
    QTest::newRow("disk full: neither part replaced")
        << "good.kbf" << true << int(QMessageBox::Yes) << true
        << QStringList{"Replace files?", "Split failed"} << "" << false;
}

void TestMainWindowDebug::splitRefusals()
{
    QFETCH(QString, package);
    QFETCH(bool, oldParts);
    QFETCH(int, replaceAnswer);
    QFETCH(bool, diskFull);
    QFETCH(QStringList, boxes);
    QFETCH(QString, mentioned);
    QFETCH(bool, written);

    if (oldParts) {
        writeAll(file("manifest.json"), "old manifest");
        writeAll(file("binary.bin"), "old image");
    }
    if (!package.isEmpty())
        QVERIFY(dropFiles({package}));
    // Only the split's own questions and messages count here, not those of loading the drop.
    fixture->boxes.clear();
    // The answer is queued in every row, 0 included. Only rows that ask "Replace files?" take it.
    fixture->boxAnswers << replaceAnswer;
    {
        // The block keeps the FileSizeLimit alive only for the click, with 100 bytes for the
        // disk-full row and RLIM_INFINITY, no limit, for the rest.
        FileSizeLimit limit(diskFull ? 100 : RLIM_INFINITY);
        ui->push_unmerge->click();
    }
    QCOMPARE(fixture->boxTitles(), boxes);
    if (!mentioned.isEmpty())
        QVERIFY2(fixture->boxes.first().text.contains(mentioned),
                 qPrintable(fixture->boxes.first().text));
    // Every row has at least one box, so first() is always valid; a replace question must offer
    // Yes and No.
    if (boxes.first() == "Replace files?")
        QCOMPARE(fixture->boxes.first().buttons, int(QMessageBox::Yes | QMessageBox::No));
    if (written) {
        QJsonDocument manifest;
        QByteArray image;
        // The image the split wrote is compared with the one FileManager extracts from good.kbf.
        QVERIFY(FileManager::unmergeFiles(file("good.kbf"), manifest, image, false));
        QCOMPARE(readAll(file("binary.bin")), image);
    } else if (oldParts) {
        QCOMPARE(readAll(file("manifest.json")), QByteArray("old manifest"));
        QCOMPARE(readAll(file("binary.bin")), QByteArray("old image"));
    } else {
        QVERIFY(!QFileInfo::exists(file("manifest.json")));
        QVERIFY(!QFileInfo::exists(file("binary.bin")));
    }
}

void TestMainWindowDebug::splitImageNotPutInPlace_data()
{
    QTest::addColumn<QByteArray>("earlierManifest"); // empty: none
    QTest::addColumn<QByteArray>("earlierImage");    // empty: none
    QTest::addColumn<bool>("manifestSetBack");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("mentioned");
    QTest::addColumn<bool>("newManifestLeft");

    // The message for the rows where the folder is set back, with neither part written.
    const QString neither = "manifest.json and binary.bin could not be written to";
    QTest::newRow("earlier manifest put back")
        << QByteArray("old manifest") << QByteArray("old image") << true
        << QStringList{"Replace files?", "Split failed"} << neither << false;
    QTest::newRow("new manifest removed beside the earlier image")
        << QByteArray() << QByteArray("old image") << true
        << QStringList{"Replace files?", "Split failed"} << neither << false;
    // With nothing there before, no replace question is asked and the new manifest must be removed
    // again.
    QTest::newRow("new manifest removed from an empty folder")
        << QByteArray() << QByteArray() << true << QStringList{"Split failed"} << neither << false;
    // When the manifest can't be set back, the box says only manifest.json was written, and the
    // new manifest stays in place.
    QTest::newRow("manifest not set back: the box says what was written")
        << QByteArray("old manifest") << QByteArray("old image") << false
        << QStringList{"Replace files?", "Split failed"} << "Only manifest.json was written to"
        << true;
}

// The manifest is in place when the image cannot follow it: the folder is set back as it was,
// or the box says what it now holds.
void TestMainWindowDebug::splitImageNotPutInPlace()
{
    QFETCH(QByteArray, earlierManifest);
    QFETCH(QByteArray, earlierImage);
    QFETCH(bool, manifestSetBack);
    QFETCH(QStringList, boxes);
    QFETCH(QString, mentioned);
    QFETCH(bool, newManifestLeft);

    // An empty column means the file doesn't exist before the split.
    if (!earlierManifest.isEmpty())
        writeAll(file("manifest.json"), earlierManifest);
    if (!earlierImage.isEmpty())
        writeAll(file("binary.bin"), earlierImage);
    QByteArray newManifest;
    QByteArray image;
    // splitPackage yields the manifest bytes the split writes, to compare with what is left in
    // place.
    QVERIFY(FileManager::splitPackage(file("good.kbf"), newManifest, image));
    QVERIFY(dropFiles({"good.kbf"}));
    fixture->boxes.clear();
    // Yes is queued for the replace question; the empty-folder row never asks.
    fixture->boxAnswers << int(QMessageBox::Yes);
    {
        // The failure on binary.bin stays armed only inside this block.
        CommitFailure imageFails("binary.bin");
        // The manifest's first save goes through; setting it back does not.
        CommitFailure manifestStays("manifest.json", manifestSetBack ? 2 : 1);
        ui->push_unmerge->click();
        // The image failure must really have happened, or the rest of the row would check nothing.
        QVERIFY(imageFails.failures() > 0);
        // Manifest failures are recorded only in the rows where the manifest is not set back.
        QCOMPARE(manifestStays.failures() > 0, !manifestSetBack);
    }
    QCOMPARE(fixture->boxTitles(), boxes);
    // The last box is always the warning about the failed split.
    QCOMPARE(fixture->boxes.last().icon, QMessageBox::Warning);
    QVERIFY2(fixture->boxes.last().text.contains(mentioned),
             qPrintable(fixture->boxes.last().text));

    if (newManifestLeft) {
        QCOMPARE(readAll(file("manifest.json")), newManifest);
    } else if (!earlierManifest.isEmpty()) {
        QCOMPARE(readAll(file("manifest.json")), earlierManifest);
    } else {
        QVERIFY(!QFileInfo::exists(file("manifest.json")));
    }
    if (!earlierImage.isEmpty())
        QCOMPARE(readAll(file("binary.bin")), earlierImage);
    else
        QVERIFY(!QFileInfo::exists(file("binary.bin")));
    // No half-saved copies stay behind either.
    QStringList expected;
    // The expected names follow QDir's default name order, so binary.bin is put in front of
    // manifest.json. The patterns also catch any left-over copies whose names extend these two.
    if (newManifestLeft || !earlierManifest.isEmpty())
        expected << "manifest.json";
    if (!earlierImage.isEmpty())
        expected.prepend("binary.bin");
    QCOMPARE(QDir(folder->path()).entryList({"manifest.json*", "binary.bin*"}, QDir::Files),
             expected);
}

// QTEST_MAIN builds the application the window needs and runs every slot above in order.
QTEST_MAIN(TestMainWindowDebug)
#include "tst_mainwindow_debug.moc"
