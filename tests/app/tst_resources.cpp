// The embedded resources: every path decodes, the style sheet parses, and its rules take effect.
#include "kestilpaddelegate.h"
#include "kestilpadmodel.h"
#include "kestilsetlistdelegate.h"
#include "kestilsetlistmodel.h"
#include "logcapture.h"
#include "windowfunctions.h"

#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Warnings that say nothing about the style sheet: the offscreen platform's note on size hints.
QStringList sheetWarnings(const LogCapture &capture)
{
    // Takes every warning the capture holds and drops the offscreen platform's lines, so only
    // warnings from elsewhere remain.
    QStringList result = capture.warnings();
    result.removeIf([](const QString &line) {
        return line.contains(QLatin1String("This plugin does not support"));
    });
    return result;
}

// A window holding one widget of each class and object name that the sheet selects.
QWidget *buildStyledWindow()
{
    // The caller owns the returned window, which has no parent; every widget is parented to it and
    // is deleted with it.
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("mainwindow"));
    auto *layout = new QVBoxLayout(window);
    // Each name becomes a label's object name, so an id selector for that name in the sheet has a
    // target.
    const QStringList labelNames = {
        "top_label",          "left_label",           "filename",       "update_warning",
        "update_instruction", "label_flashPercent",   "update_info",    "update_hint",
        "kestil_info",        "in_groupbox_testMode", "in_groupbox_sn", "transfer",
        "in_groupbox_param"};
    for (const QString &name : labelNames) {
        auto *label = new QLabel(name, window);
        label->setObjectName(name);
        layout->addWidget(label);
    }
    // "transfer" appears in both lists, so that name is matched once as a label and once as a
    // button.
    const QStringList buttonNames = {"push_update", "push_setlists", "push_debug",
                                     "helpinfo",    "switch",        "transfer"};
    for (const QString &name : buttonNames) {
        auto *button = new QPushButton(name, window);
        button->setObjectName(name);
        layout->addWidget(button);
    }
    // The group box gives sheet rules that select group boxes a widget to apply to.
    auto *group = new QGroupBox(QStringLiteral("Parameters"), window);
    layout->addWidget(group);
    return window;
}

// Renders a lone transfer button under the given sheet and class property. It returns the host's
// pixels as ARGB32, so callers can compare images and read colours in one format.
QImage grabTransfer(const QString &styleSheet, const QString &cls)
{
    QWidget host;
    host.setStyleSheet(styleSheet);
    host.resize(80, 60);
    // The button spans 10,10 to 60,50 inside the 80 by 60 host; its centre, 35,30, is the point
    // transferClassChangesLook samples.
    auto *button = new QPushButton(&host);
    button->setObjectName(QStringLiteral("transfer"));
    button->setGeometry(10, 10, 50, 40);
    // The property is set before show, so the button's first polish already sees it.
    button->setProperty("class", cls);
    host.show();
    return host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void pathDecodes_data();
    void pathDecodes();
    void fontIsOutfit();
    void styleSheetIsLargeUtf8();
    void styleSheetParsesWithoutWarnings();
    void brokenStyleSheetIsNoticed();
    void transferClassChangesLook();
    void labelFontsFollowObjectNames_data();
    void labelFontsFollowObjectNames();
    void tableEditorsHideTheirCell_data();
    void tableEditorsHideTheirCell();
};

// Each embedded path gets its own row, named by the path, so a failure reports which resource
// broke.
void TestResources::pathDecodes_data()
{
    QTest::addColumn<QString>("path");
    const QStringList paths = {
        ":/stylesheet.css",
        ":/icon.ico",
        ":/fonts/Outfit-VariableFont_wght.ttf",
        ":/icons/ableton_logo.png",
        ":/icons/protools_logo.png",
        ":/icons/logic_logo.png",
        ":/icons/reaper_logo.png",
        ":/icons/midi_logo.png",
        ":/icons/nivlen.png",
        ":/icons/nivlen.svg",
        ":/icons/kestil.svg",
        ":/icons/kestilLogo.png",
        ":/icons/kestilLogoGray.png",
        ":/icons/kestilLogoGray.svg",
        ":/icons/kestilLogoGreen.png",
        ":/icons/kestilLogoGreen.svg",
        ":/icons/laptopLogo.png",
        ":/icons/laptopLogoGreen.png",
        ":/icons/laptopLogoGreen.svg",
        ":/icons/update.svg",
        ":/icons/setlist.svg",
        ":/icons/pads.svg",
        ":/icons/configuration.svg",
        ":/icons/configuration.png",
        ":/icons/connected.svg",
        ":/icons/not connected.svg",
        ":/icons/connect_spare.svg",
        ":/icons/warning.svg",
        ":/icons/transferLeft.png",
        ":/icons/transferRight.png",
        ":/icons/importExport.svg",
        ":/icons/readOnly.png",
        ":/icons/add_setlist.png",
        ":/icons/help white.svg",
        ":/icons/up.png",
        ":/icons/down.png",
    };
    for (const QString &path : paths)
        QTest::newRow(qPrintable(path)) << path;
}

// Every resource must exist. Pictures must also decode and draw at least one visible pixel, while
// other files need only open and hold some bytes.
void TestResources::pathDecodes()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));

    QImage image;
    // An SVG must parse and declare a non-empty view box. It is then drawn into a 64 by 64 image
    // that starts fully transparent, so any opaque pixel afterwards came from the file.
    if (path.endsWith(".svg")) {
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QVERIFY(!renderer.viewBoxF().isEmpty());
        image = QImage(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
    } else if (path.endsWith(".png") || path.endsWith(".ico")) {
        QVERIFY(image.load(path));
    } else {
        // The style sheet and the font end up here; returning early skips the pixel scan, which
        // would fail on the still-empty image.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 0);
        return;
    }
    // A picture that draws nothing would be a broken file.
    image = image.convertToFormat(QImage::Format_ARGB32);
    bool drawn = false;
    // The scan stops at the first pixel with non-zero alpha; a fully transparent picture leaves
    // drawn false.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) != 0;
    QVERIFY2(drawn, "picture is fully transparent");
}

void TestResources::fontIsOutfit()
{
    QFile file(QStringLiteral(":/fonts/Outfit-VariableFont_wght.ttf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A negative id means Qt could not load the data as a font.
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    QVERIFY(id >= 0);
    // The variable font's default instance is its thinnest weight, which names the family.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QVERIFY2(!families.isEmpty() && families.first().startsWith(QStringLiteral("Outfit")),
             qPrintable(families.join(',')));
}

void TestResources::styleSheetIsLargeUtf8()
{
    const QString sheet = applicationStyleSheet();
    // The size counts characters of the decoded sheet, not bytes.
    QVERIFY(sheet.size() > 8000);
    // Bytes that are not UTF-8 decode to the replacement character.
    QVERIFY(!sheet.contains(QChar::ReplacementCharacter));
}

void TestResources::styleSheetParsesWithoutWarnings()
{
    const QString sheet = applicationStyleSheet();
    QVERIFY(!sheet.isEmpty());
    // The capture is created before any widget, so warnings raised while polishing and painting
    // are recorded.
    LogCapture capture;
    {
        // grab paints the window, so the sheet's rules are actually applied and not just stored.
        // The window and dialog are destroyed at the end of the inner block, before the warnings
        // are read.
        QScopedPointer<QWidget> window(buildStyledWindow());
        window->setStyleSheet(sheet);
        window->show();
        window->grab();
        // A dialog under the same sheet is polished and painted as well.
        QDialog dialog;
        dialog.setStyleSheet(sheet);
        dialog.show();
        dialog.grab();
    }
    const QStringList warnings = sheetWarnings(capture);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

// The capture above can only be trusted if it sees the warning of a sheet Qt cannot parse.
void TestResources::brokenStyleSheetIsNoticed()
{
    LogCapture capture;
    {
        QWidget widget;
        // The rule lacks its closing brace, so Qt must report a parse problem. If the capture
        // missed it or sheetWarnings filtered it out, this check fails.
        widget.setStyleSheet(QStringLiteral("QPushButton { color: red; "));
        widget.show();
        widget.grab();
    }
    QVERIFY(!sheetWarnings(capture).isEmpty());
}

void TestResources::transferClassChangesLook()
{
    const QString sheet = applicationStyleSheet();
    // The two images differ only in the class property, so any difference between them comes from
    // the sheet.
    const QImage connected = grabTransfer(sheet, QStringLiteral("connected"));
    const QImage disconnected = grabTransfer(sheet, QStringLiteral("disconnected"));
    QVERIFY(!connected.isNull());
    // Equal sizes are needed for the inequality below to mean a difference in pixels.
    QCOMPARE(connected.size(), disconnected.size());
    QVERIFY(connected != disconnected);
    // Connected is the accent purple: more red and blue than green.
    const QColor centre = connected.pixelColor(35, 30);
    QVERIFY2(centre.blue() > centre.green() + 40, qPrintable(centre.name()));
    // Disconnected is a grey wash: no channel far ahead of another.
    const QColor grey = disconnected.pixelColor(35, 30);
    QVERIFY2(qAbs(grey.blue() - grey.green()) < 40, qPrintable(grey.name()));
}

// An empty object name stands for a label that no id selector matches; sizes are in pixels.
void TestResources::labelFontsFollowObjectNames_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("plain label") << "" << 14 << false << false;
    QTest::newRow("page title") << "top_label" << 28 << true << false;
    QTest::newRow("left bar text") << "left_label" << 13 << false << false;
    QTest::newRow("file name pill") << "filename" << 13 << false << false;
    QTest::newRow("update warning") << "update_warning" << 13 << true << false;
    QTest::newRow("update instruction") << "update_instruction" << 14 << true << false;
    QTest::newRow("flash percent") << "label_flashPercent" << 12 << true << false;
    QTest::newRow("update hint") << "update_hint" << 11 << false << true;
    QTest::newRow("device info") << "kestil_info" << 10 << false << false;
    QTest::newRow("transfer caption") << "transfer" << 10 << false << false;
    QTest::newRow("parameter caption") << "in_groupbox_param" << 12 << false << false;
}

void TestResources::labelFontsFollowObjectNames()
{
    QFETCH(QString, objectName);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QWidget host;
    host.setStyleSheet(applicationStyleSheet());
    auto *label = new QLabel(QStringLiteral("text"), &host);
    label->setObjectName(objectName);
    // ensurePolished applies the host's sheet without showing anything, so the font read next
    // reflects the sheet.
    label->ensurePolished();
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().italic(), italic);
    // Every label, whatever its size and weight, must use the Outfit family.
    QCOMPARE(label->font().family(), QStringLiteral("Outfit"));
}

// Pad cells are chosen by the model's row enum at column 1, setlist cells by its column enum in
// row 0.
void TestResources::tableEditorsHideTheirCell_data()
{
    QTest::addColumn<bool>("padTable");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("pad name") << true << int(KestilPadModel::RowName) << 1;
    QTest::newRow("pad function") << true << int(KestilPadModel::RowDoubleFunction) << 1;
    QTest::newRow("pad colour") << true << int(KestilPadModel::RowColor) << 1;
    QTest::newRow("track name") << false << 0 << int(KestilSetlistModel::COLUMN_NAME);
    QTest::newRow("track BPM") << false << 0 << int(KestilSetlistModel::COLUMN_BPM);
    QTest::newRow("track key") << false << 0 << int(KestilSetlistModel::COLUMN_KEY);
    QTest::newRow("track length") << false << 0 << int(KestilSetlistModel::COLUMN_LENGTH);
}

// An open editor lies over its cell, which the view still paints: wherever the editor lets the
// cell show through, the user reads the old value beside the one being typed.
void TestResources::tableEditorsHideTheirCell()
{
    QFETCH(bool, padTable);
    QFETCH(int, row);
    QFETCH(int, column);
    // Pads come from the default data. The setlist holds one track with every editable field
    // filled, so each editor opens over a cell that has text to show through.
    QList<pad> pads = KestilData().defaultPads;
    track song;
    song.name = QStringLiteral("HIGHER GROUND");
    song.bpm = QStringLiteral("128");
    song.key = QStringLiteral("AM");
    song.length = QStringLiteral("278");
    setlist live;
    live.tracks.append(song);
    QList<setlist> setlists{live};
    KestilPadModel padModel(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilSetlistModel setlistModel(setlists, 0);
    // Both models go through the same view code; the delegate set below matches the chosen model.
    QAbstractItemModel *model = padTable ? static_cast<QAbstractItemModel *>(&padModel)
                                         : static_cast<QAbstractItemModel *>(&setlistModel);

    QWidget host;
    host.setStyleSheet(applicationStyleSheet());
    host.resize(720, 360);
    auto *view = new QTableView(&host);
    view->setGeometry(10, 10, 691, 321);
    view->setModel(model);
    if (padTable)
        view->setItemDelegate(new KestilPadDelegate(KestilData::MODE_ABLETON, view));
    else
        view->setItemDelegate(new KestilSetlistDelegate(view));
    host.show();
    // Waiting for exposure gives the view real geometry before an editor is opened on it.
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QModelIndex index = model->index(row, column);
    view->edit(index);
    // indexWidget returns the editor that edit just opened; null means no editor was created for
    // that cell.
    QWidget *editor = view->indexWidget(index);
    QVERIFY(editor);
    const QImage image = editor->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The rounded corners may show the grid beside the cell; they are too small for text.
    constexpr int corner = 4;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel is exempt only when it lies within 4 pixels of both a vertical and a
            // horizontal edge. On a 100 by 30 editor that means x below 4 or from 96, together
            // with y below 4 or from 26.
            const bool inCorner = (x < corner || x >= image.width() - corner) &&
                                  (y < corner || y >= image.height() - corner);
            // Every other pixel must be fully opaque; the first that is not ends the test with its
            // position and alpha.
            if (!inCorner && qAlpha(image.pixel(x, y)) != 255)
                QFAIL(qPrintable(QStringLiteral("the cell shows through at %1,%2 (alpha %3)")
                                     .arg(x)
                                     .arg(y)
                                     .arg(qAlpha(image.pixel(x, y)))));
        }
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
