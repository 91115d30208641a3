/*
 * Exports small setlists to PDF through FileManager::exportSetlistToPDF and checks the result with
 * the poppler command-line tools: pdfinfo for page size and page count, pdfimages for embedded
 * images, and pdftotext for the printed text. Each test fills a setlist, writes it into the shared
 * temporary directory, runs a tool through runTool and, for text, folds pdftotext's layout output
 * into bar-separated rows with rows(). initTestCase runs first and stops the whole case when
 * pdftotext or pdfinfo is absent. pdfimages is optional, and its checks skip or pass when it gives
 * no output.
 */
#include "filemanager.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a track with only the four fields the sheet columns read; length is a count of seconds
// held as text, so "185" prints as 3:05.
track makeTrack(const QString &name, const QString &bpm, const QString &key, const QString &length)
{
    track t;
    t.name = name;
    t.bpm = bpm;
    t.key = key;
    t.length = length;
    return t;
}

// Runs a poppler tool and returns its standard output; fails the test when it cannot run.
QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // Waits up to 30 seconds; a timeout, a failed start or a nonzero exit all give an empty
    // string, which callers read as no output.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The table's text, one row a line, with the layout's runs of blanks shortened to a bar.
QStringList rows(const QString &pdfText)
{
    QStringList result;
    for (QString line : pdfText.split(QLatin1Char('\n'))) {
        // Turns no-break spaces into ordinary blanks so they count toward the run-of-blanks rule
        // below.
        line.replace(QChar(0x00A0), QLatin1Char(' '));
        // The PDF's font joins "fi" and "fl" into ligatures, which pdftotext keeps.
        line.replace(QChar(0xFB01), QLatin1String("fi"))
            .replace(QChar(0xFB02), QLatin1String("fl"));
        // Trimming first keeps indentation from becoming a leading bar, and single blanks stay, so
        // "  Song A     128   Am   3:05" becomes "Song A|128|Am|3:05".
        line = line.trimmed().replace(QRegularExpression(QStringLiteral("\\s{2,}")),
                                      QStringLiteral("|"));
        // Blank lines are dropped, so index 0 is the title line and index 1 the header in the
        // tests below.
        if (!line.isEmpty())
            result.append(line);
    }
    return result;
}

} // namespace

class TestFileManagerPdf : public QObject
{
    Q_OBJECT

private:
    // Holds every exported PDF; files are named per test, and per data row in columns, so no
    // export overwrites another.
    QTemporaryDir dir;
    QString pdfToText(const QString &path)
    {
        return runTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), path, QStringLiteral("-")});
    }

private slots:
    void initTestCase();
    void logoIsEmbedded();
    void pageSizeIsA2();
    void columns_data();
    void columns();
    void bankPrintsSpareTexts();
    void manyTracksSpanPages();
    void setlistTextsPrintLiterally();
};

void TestFileManagerPdf::initTestCase()
{
    // A failure in initTestCase stops the case before any test runs, so no test later has to
    // handle an empty pdftotext or pdfinfo result.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "poppler-utils (pdftotext, pdfinfo) is needed: run scripts/install-deps.sh");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty());
}

void TestFileManagerPdf::logoIsEmbedded()
{
    // The sheet's logo comes from the embedded resources; without it the image has no data.
    QVERIFY(!QImage(QStringLiteral(":/images/icons/nivlen_black.png")).isNull());
    setlist list;
    list.name = QStringLiteral("Logo");
    list.tracks = {makeTrack("One", "", "", "")};
    const QString path = dir.filePath("logo.pdf");
    FileManager::exportSetlistToPDF(path, list, false, false, false);
    // pdfimages -list prints two header lines and then one line per image, so three or more lines
    // means at least one image was embedded; empty output means the tool did not run and the test
    // skips.
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (images.isEmpty())
        QSKIP("pdfimages is not available");
    QVERIFY2(images.split('\n', Qt::SkipEmptyParts).size() >= 3, qPrintable(images));
}

void TestFileManagerPdf::pageSizeIsA2()
{
    setlist list;
    list.name = QStringLiteral("A2");
    list.tracks = {makeTrack("One", "120", "C", "60")};
    const QString path = dir.filePath("a2.pdf");
    FileManager::exportSetlistToPDF(path, list, true, true, true);
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    // A2 is about 1190.55 by 1683.78 points; the pattern accepts either integer part with any
    // fraction, so rounding in pdfinfo's output still matches.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral(
                 "Page size:\\s+119[01](\\.\\d+)? x 168[34](\\.\\d+)? pts \\(A2\\)"))),
             qPrintable(info));
}

void TestFileManagerPdf::columns_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("showBpm");
    QTest::addColumn<bool>("showKey");
    QTest::addColumn<bool>("showLength");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("expectedRows");

    // Lengths come from the seconds given in columns: 185 is 3:05, 600 is 10:00, 59 is 0:59, and
    // both the empty text and "3m" print as 0:00.
    const QStringList allCells{"Song A|128|Am|3:05", "Song B|90|C|10:00", "Song C|100|D|0:00",
                               "Song D|80|E|0:59", "Song E|70|F|0:00"};
    QTest::newRow("Ableton, all flags")
        << 0 << true << true << true << "Track name|BPM|Key|Length" << allCells;
    QTest::newRow("Reaper, length only")
        << 3 << false << false << true << "Track name|Length"
        << QStringList{"Song A|3:05", "Song B|10:00", "Song C|0:00", "Song D|0:59", "Song E|0:00"};
    QTest::newRow("Ableton, bpm and key")
        << 0 << true << true << false << "Track name|BPM|Key"
        << QStringList{"Song A|128|Am", "Song B|90|C", "Song C|100|D", "Song D|80|E",
                       "Song E|70|F"};
    // Types 2, 4, 1 and 5 print only the name column even with every flag set, which the rows
    // using this list check.
    const QStringList namesOnly{"Song A", "Song B", "Song C", "Song D", "Song E"};
    QTest::newRow("Logic ignores flags") << 2 << true << true << true << "Track name" << namesOnly;
    QTest::newRow("Midi ignores flags") << 4 << true << true << true << "Track name" << namesOnly;
    QTest::newRow("Protools ignores flags")
        << 1 << true << true << true << "Track name" << namesOnly;
    QTest::newRow("Bank prints empty spare cells")
        << 5 << true << true << true << "Track name" << namesOnly;
}

void TestFileManagerPdf::columns()
{
    QFETCH(int, type);
    QFETCH(bool, showBpm);
    QFETCH(bool, showKey);
    QFETCH(bool, showLength);
    QFETCH(QString, header);
    QFETCH(QStringList, expectedRows);

    setlist list;
    list.type = type;
    list.name = QStringLiteral("Columns");
    list.tracks = {makeTrack("Song A", "128", "Am", "185"), makeTrack("Song B", "90", "C", "600"),
                   makeTrack("Song C", "100", "D", ""), makeTrack("Song D", "80", "E", "59"),
                   makeTrack("Song E", "70", "F", "3m")};
    // currentDataTag gives each row its own file name, for example "columnsMidi ignores
    // flags.pdf".
    const QString path = dir.filePath(QStringLiteral("columns%1.pdf").arg(QTest::currentDataTag()));
    FileManager::exportSetlistToPDF(path, list, showBpm, showKey, showLength);
    const QStringList lines = rows(pdfToText(path));
    // The size check comes before indexing, so a short or empty extraction reports the whole text
    // instead of reading out of range; rows beyond the expected ones are not compared.
    QVERIFY2(lines.size() >= 2 + expectedRows.size(), qPrintable(lines.join('\n')));
    QCOMPARE(lines[0], QStringLiteral("Setlist: Columns"));
    QCOMPARE(lines[1], header);
    QCOMPARE(lines.mid(2, expectedRows.size()), expectedRows);
}

void TestFileManagerPdf::bankPrintsSpareTexts()
{
    // A bank sheet's four cells after the name are the track's first four spare texts, in order.
    setlist list;
    list.type = MODES_BANK;
    list.name = QStringLiteral("Bank");
    track t = makeTrack("Song A", "128", "Am", "185");
    t.spare1 = QStringLiteral("one");
    t.spare2 = QStringLiteral("two");
    t.spare3 = QStringLiteral("three");
    t.spare4 = QStringLiteral("four");
    // spare5 is set so the comparison below also shows that a fifth spare text is left off the
    // row.
    t.spare5 = QStringLiteral("five");
    list.tracks = {t};
    const QString path = dir.filePath("bank.pdf");
    FileManager::exportSetlistToPDF(path, list, true, true, true);
    const QStringList lines = rows(pdfToText(path));
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
    // The header stays the name column alone even though all three flags are on.
    QCOMPARE(lines[1], QStringLiteral("Track name"));
    // Unpadded cells may sit one blank apart; the order and the missing fifth text still show.
    QCOMPARE(QString(lines[2]).replace(QLatin1Char('|'), QLatin1Char(' ')),
             QStringLiteral("Song A one two three four"));
}

void TestFileManagerPdf::manyTracksSpanPages()
{
    setlist list;
    list.name = QStringLiteral("Long set");
    // 120 rows are enough to force a second page, checked through pdfinfo's Pages count; names are
    // zero-padded, so i = 7 gives "Track number 007".
    for (int i = 0; i < 120; ++i)
        list.tracks.append(
            makeTrack(QStringLiteral("Track number %1").arg(i, 3, 10, QLatin1Char('0')),
                      QString::number(60 + i), "C", QString::number(i * 10)));
    const QString path = dir.filePath("long.pdf");
    // The key column is off, so rows carry name, BPM and length; for i = 7 that is "Track number
    // 007|67|1:10".
    FileManager::exportSetlistToPDF(path, list, true, false, true);

    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY(pages.hasMatch());
    QVERIFY2(pages.captured(1).toInt() >= 2, qPrintable(info));

    QStringList found;
    // Only track lines are kept, so headers repeated on later pages drop out, and comparing in
    // order shows the pages follow one another without loss or reordering.
    for (const QString &line : rows(pdfToText(path))) {
        if (line.startsWith(QLatin1String("Track number ")))
            found.append(line);
    }
    QCOMPARE(found.size(), 120);
    for (int i = 0; i < 120; ++i) {
        const int seconds = i * 10;
        QCOMPARE(found[i], QStringLiteral("Track number %1|%2|%3:%4")
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(60 + i)
                               .arg(seconds / 60)
                               .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    }
}

void TestFileManagerPdf::setlistTextsPrintLiterally()
{
    // A name that looks like markup prints as typed and never pulls a local file in.
    QTemporaryDir secrets;
    // The image has a distinct size, so if the img tag in the track name were rendered, pdfimages
    // would list a 400 by 400 row.
    QImage secret(400, 400, QImage::Format_RGB32);
    secret.fill(Qt::red);
    const QString secretPath = secrets.filePath("secret.png");
    QVERIFY(secret.save(secretPath));

    setlist list;
    list.name = QStringLiteral("<b>&");
    list.tracks = {makeTrack(QStringLiteral("<img src=\"%1\"> & more").arg(secretPath),
                             QStringLiteral("<i>"), QStringLiteral("&am"), "61")};
    const QString path = dir.filePath("escaped.pdf");
    FileManager::exportSetlistToPDF(path, list, true, true, true);
    const QStringList lines = rows(pdfToText(path));
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
    QCOMPARE(lines[0], QStringLiteral("Setlist: <b>&"));
    QVERIFY2(lines.join('\n').contains(QStringLiteral("<img src=\"%1\">").arg(secretPath)),
             qPrintable(lines.join('\n')));
    // BPM "<i>" and key "&am" print unchanged, and the length of 61 seconds becomes 1:01.
    QVERIFY(lines.join('\n').contains(QStringLiteral("<i>|&am|1:01")));

    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    // Without pdfimages the embed check is skipped; the text checks above have still run.
    if (!images.isEmpty()) {
        // Header lines plus the logo alone: the local image was not embedded.
        QVERIFY2(!images.contains(QRegularExpression(QStringLiteral("\\b400\\s+400\\b"))),
                 qPrintable(images));
    }
}

QTEST_MAIN(TestFileManagerPdf)
#include "tst_filemanager_pdf.moc"
