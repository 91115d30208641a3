// The window's image and message-box helpers.
#include "windowfunctions.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// Converts to ARGB32 first so that pixelColor returns non-premultiplied values whatever format the
// pixmap uses.
QColor pixelAt(const QPixmap &pixmap, int x, int y)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
}

} // namespace

class TestWindowFunctions : public QObject
{
    Q_OBJECT

private slots:
    void modeLogoPath_data();
    void modeLogoPath();
    void loadIconOnButton_data();
    void loadIconOnButton();
    void loadIconOnLabel();
    void msgBoxButtonsGetStyleAndSize();
    void loadSvgFillsLabel();
    void loadSvgOnEmptyLabel();
    void loadSvgOnButton_data();
    void loadSvgOnButton();
    void rotatePixmapTurns();
    void changeNonTransparentPixelsKeepsAlpha();
    void renderSvgWithBackgroundFills();
    void roundedSquareAddsBorder();
};

// modeLogo maps modes 0 to 4 to a file under :/icons/; any other mode, negative or large, gets the
// bare directory prefix, which loads no pixmap.
void TestWindowFunctions::modeLogoPath_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("loads");
    QTest::newRow("ableton") << 0 << ":/icons/ableton_logo.png" << true;
    QTest::newRow("protools") << 1 << ":/icons/protools_logo.png" << true;
    QTest::newRow("logic") << 2 << ":/icons/logic_logo.png" << true;
    QTest::newRow("reaper") << 3 << ":/icons/reaper_logo.png" << true;
    QTest::newRow("midi") << 4 << ":/icons/midi_logo.png" << true;
    QTest::newRow("bank type has no logo") << 5 << ":/icons/" << false;
    QTest::newRow("negative") << -1 << ":/icons/" << false;
    QTest::newRow("far out") << 1000 << ":/icons/" << false;
}

void TestWindowFunctions::modeLogoPath()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QFETCH(bool, loads);
    QCOMPARE(modeLogo(mode), expected);
    // loads checks that each named logo exists among the built-in resources.
    QCOMPARE(!QPixmap(modeLogo(mode)).isNull(), loads);
    // The unused twin only swaps the prefix, under which nothing is stored.
    QString twin = expected;
    twin.replace(QStringLiteral(":/icons/"), QStringLiteral(":/images/icons/"));
    QCOMPARE(getModeLogoPath(mode), twin);
    QVERIFY(QPixmap(getModeLogoPath(mode)).isNull());
}

// iconSize is the button size less margin in each dimension, 40 - 8 = 32 and 70 - 5 = 65, and it
// is set even when the file is missing, as the third row with margin 0 keeps 40 by 30; only the
// icon stays null.
void TestWindowFunctions::loadIconOnButton_data()
{
    QTest::addColumn<QSize>("buttonSize");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("iconSize");
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("transfer button")
        << QSize(40, 40) << 8 << ":/icons/transferRight.png" << QSize(32, 32) << true;
    QTest::newRow("data-side button")
        << QSize(70, 70) << 5 << ":/icons/laptopLogo.png" << QSize(65, 65) << true;
    QTest::newRow("not a resource")
        << QSize(40, 30) << 0 << ":/icons/missing.png" << QSize(40, 30) << false;
}

void TestWindowFunctions::loadIconOnButton()
{
    QFETCH(QSize, buttonSize);
    QFETCH(int, margin);
    QFETCH(QString, path);
    QFETCH(QSize, iconSize);
    QFETCH(bool, hasIcon);
    QPushButton button;
    button.resize(buttonSize);
    loadIcon(&button, path, margin);
    QCOMPARE(button.iconSize(), iconSize);
    QCOMPARE(!button.icon().isNull(), hasIcon);
}

// On a label the margin, 99 here, shrinks nothing: the pixmap keeps the file's own size and scaled
// contents stretch it over the label.
void TestWindowFunctions::loadIconOnLabel()
{
    QLabel label;
    label.resize(51, 51);
    loadIcon(&label, QStringLiteral(":/icons/readOnly.png"), 99);
    QVERIFY(label.hasScaledContents());
    QCOMPARE(label.pixmap().size(), QPixmap(":/icons/readOnly.png").size());

    QLabel missing;
    // The bare prefix names no file, so the label gets no pixmap.
    loadIcon(&missing, QStringLiteral(":/icons/"), 0);
    QVERIFY(missing.pixmap().isNull());
}

void TestWindowFunctions::msgBoxButtonsGetStyleAndSize()
{
    const QString sheet = QStringLiteral("QPushButton { padding: 8px 16px; }");
    QMessageBox box(QMessageBox::Question, QStringLiteral("Title"), QStringLiteral("Text?"),
                    QMessageBox::Yes | QMessageBox::No);
    // The sheet must reach the box and every one of its buttons, and each button must be at least
    // 100 by 30.
    msgBoxApplyStyle(&box, sheet);
    QCOMPARE(box.styleSheet(), sheet);
    const QList<QAbstractButton *> buttons = box.buttons();
    QCOMPARE(buttons.size(), 2);
    box.show(); // not exec: the test must never wait on a modal box
    for (QAbstractButton *button : buttons) {
        QCOMPARE(button->styleSheet(), sheet);
        QVERIFY(button->minimumWidth() >= 100);
        QVERIFY(button->minimumHeight() >= 30);
        // Actual width and height are checked after show(), once the layout has applied the
        // minimum sizes.
        QVERIFY(button->width() >= 100);
        QVERIFY(button->height() >= 30);
    }
    box.hide();
}

void TestWindowFunctions::loadSvgFillsLabel()
{
    QLabel label;
    // A 62 by 59 label is not square, so a pixmap of exactly that size shows the SVG is rendered
    // at the label's size rather than its own.
    label.resize(62, 59);
    loadSvg(QStringLiteral(":/icons/connected.svg"), &label);
    QVERIFY(label.hasScaledContents());
    QCOMPARE(label.pixmap().size(), QSize(62, 59));
    // The status icon is a disc: drawn in the middle, transparent in the corner.
    QCOMPARE(pixelAt(label.pixmap(), 31, 29).alpha(), 255);
    QCOMPARE(pixelAt(label.pixmap(), 0, 0).alpha(), 0);
}

void TestWindowFunctions::loadSvgOnEmptyLabel()
{
    QLabel label;
    // A 0 by 0 label leaves nothing to render into, so it keeps a null pixmap.
    label.resize(0, 0);
    loadSvg(QStringLiteral(":/icons/connected.svg"), &label);
    QVERIFY(label.pixmap().isNull());
}

// With useButtonSize the icon takes the button's 90 by 30; otherwise it takes the SVG's view box
// size, 120 by 72 or 64 by 64, whatever the button's size.
void TestWindowFunctions::loadSvgOnButton_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("useButtonSize");
    QTest::addColumn<QSize>("iconSize");
    QTest::newRow("button size") << ":/icons/kestil.svg" << true << QSize(90, 30);
    QTest::newRow("view box") << ":/icons/kestil.svg" << false << QSize(120, 72);
    QTest::newRow("square view box") << ":/icons/warning.svg" << false << QSize(64, 64);
}

void TestWindowFunctions::loadSvgOnButton()
{
    QFETCH(QString, path);
    QFETCH(bool, useButtonSize);
    QFETCH(QSize, iconSize);
    QPushButton button;
    button.resize(90, 30);
    loadSvg(path, &button, useButtonSize);
    QCOMPARE(button.iconSize(), iconSize);
    QVERIFY(!button.icon().isNull());
    // availableSizes must list iconSize, so the icon holds an image of exactly that size.
    QVERIFY(button.icon().availableSizes().contains(iconSize));
}

void TestWindowFunctions::rotatePixmapTurns()
{
    // A 20 by 10 image with a single red pixel at the top-left, so both the swapped size and the
    // corner's new place show the direction of the turn.
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.setPixelColor(0, 0, Qt::red);
    const QPixmap turned = rotatePixmap(QPixmap::fromImage(image), 90);
    QCOMPARE(turned.size(), QSize(10, 20));
    // Clockwise on screen: the top-left corner moves to the top-right.
    QCOMPARE(pixelAt(turned, 9, 0), QColor(Qt::red));
}

void TestWindowFunctions::changeNonTransparentPixelsKeepsAlpha()
{
    // Three pixels: fully transparent black, opaque 10,20,30 and half-transparent 10,20,30; the
    // new colour replaces the RGB while alpha stays 0, 255 and 128.
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    image.setPixel(2, 0, qRgba(10, 20, 30, 128));
    const QPixmap result =
        changeNonTransparentPixels(QPixmap::fromImage(image), QColor(200, 100, 50));
    const QImage out = result.toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
    QCOMPARE(out.pixel(1, 0), qRgba(200, 100, 50, 255));
    QCOMPARE(qAlpha(out.pixel(2, 0)), 128);
    // Premultiplied storage may round the colour of a half-transparent pixel by one step.
    QVERIFY(qAbs(qRed(out.pixel(2, 0)) - 200) <= 2);
    QVERIFY(qAbs(qGreen(out.pixel(2, 0)) - 100) <= 2);
}

void TestWindowFunctions::renderSvgWithBackgroundFills()
{
    const QColor background(30, 21, 56);
    const QPixmap pixmap =
        renderSvgWithBackground(QStringLiteral(":/icons/connected.svg"), QSize(40, 40), background);
    QCOMPARE(pixmap.size(), QSize(40, 40));
    // The corner lies outside the disc and must show exactly the background; point 20,8 near the
    // top centre lies on the drawn icon.
    QCOMPARE(pixelAt(pixmap, 0, 0), background);
    QVERIFY(pixelAt(pixmap, 20, 8) != background); // the disc covers the middle
}

void TestWindowFunctions::roundedSquareAddsBorder()
{
    // A 10 by 10 source with a 3-pixel border grows by 3 on each side, 10 + 2 * 3 = 16; the centre
    // at 8,8 is still the source's green and the top edge at 8,0 is the red outline.
    QPixmap source(10, 10);
    source.fill(Qt::green);
    const QPixmap framed = drawRoundedSquareAroundPixmap(source, 3, Qt::red);
    QCOMPARE(framed.size(), QSize(16, 16));
    QCOMPARE(pixelAt(framed, 8, 8), QColor(Qt::green));
    QCOMPARE(pixelAt(framed, 8, 0).red(), 255); // the outline on the top edge
}

QTEST_MAIN(TestWindowFunctions)
#include "tst_windowfunctions.moc"
