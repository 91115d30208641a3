/*
 * Checks a switch-like check box of fixed 40 by 23 pixels whose position and color properties
 * drive its painting: a white knob moves along the track, and the track takes the color. Helpers
 * render the box into an image for pixel checks, send a single press straight to it and report
 * whether it was accepted, and count the color animations among its children. A left press toggles
 * at once and starts animations that carry position to 0.95 and color to dark when checked, and
 * back to 0 and light grey when unchecked. The setters repaint only when a value changes.
 */
#include "customcheckbox.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

namespace {

const QColor lightGrey(Qt::lightGray);
const QColor dark(QStringLiteral("#3D3D3D"));
// Upper bound for each QTRY wait on an animation; each wait ends as soon as the value is reached.
constexpr int animationWaitMs = 5000;

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Returns false, so every event, paint included, still reaches the box after being counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QImage render(CustomCheckBox &box)
{
    QImage image(box.size(), QImage::Format_ARGB32);
    // A transparent fill means any pixel the box does not paint reads as transparent rather than
    // as uninitialised image data.
    image.fill(Qt::transparent);
    box.render(&image);
    return image;
}

bool press(CustomCheckBox &box, Qt::MouseButton button)
{
    const QPointF at(box.width() / 2.0, box.height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonPress, at, box.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    // Sent directly, with no release, so the test sees what the press alone does; the accepted
    // flag tells whether the box handled that button.
    QCoreApplication::sendEvent(&box, &event);
    return event.isAccepted();
}

int colorAnimations(const CustomCheckBox &box)
{
    int count = 0;
    // Only animations on the color property are counted, so the position animation is left out.
    for (const auto *animation : box.findChildren<QPropertyAnimation *>()) {
        if (animation->propertyName() == "color")
            ++count;
    }
    return count;
}

} // namespace

class TestCustomCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void newBoxIsSmallUncheckedAndLeft();
    void knobPosition_data();
    void knobPosition();
    void leftPressTogglesAtOnce();
    void otherButtonsChangeNothing_data();
    void otherButtonsChangeNothing();
    void stateAfterAnimation();
    void setterRepaintsOnlyOnChange();
    void setupAnimationTwiceAnimatesOnce();
};

void TestCustomCheckBox::newBoxIsSmallUncheckedAndLeft()
{
    CustomCheckBox box;
    // Minimum, maximum and current size are all 40 by 23, so a layout cannot stretch the box.
    QCOMPARE(box.minimumSize(), QSize(40, 23));
    QCOMPARE(box.maximumSize(), QSize(40, 23));
    QCOMPARE(box.size(), QSize(40, 23));
    QVERIFY(!box.isChecked());
    QCOMPARE(box.position(), 0.0);
    QCOMPARE(box.color(), lightGrey);
    QCOMPARE(box.property("position").toDouble(), 0.0);
    QCOMPARE(box.property("color").value<QColor>(), lightGrey);

    const QImage image = render(box);
    // Knob at the left end (x 2..20), light grey track on the right.
    QCOMPARE(image.pixelColor(11, 11), QColor(Qt::white));
    QCOMPARE(image.pixelColor(30, 11), lightGrey);
}

void TestCustomCheckBox::knobPosition_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("knobLeft");

    // Left edge 2 + position × (40 − 23), cut towards zero; the knob is 19 wide.
    QTest::newRow("left end") << 0.0 << 2;
    // 0.5 gives 2 + 0.5 × 17 = 10.5, cut to 10; 0.95 gives 2 + 16.15 = 18.15, cut to 18, so the
    // knob then covers columns 18 to 36.
    QTest::newRow("middle") << 0.5 << 10;
    QTest::newRow("right end") << 0.95 << 18;
}

void TestCustomCheckBox::knobPosition()
{
    QFETCH(double, position);
    QFETCH(int, knobLeft);

    CustomCheckBox box;
    // A dark track makes the white knob stand apart in every pixel check.
    box.setColor(dark);
    box.setPosition(position);
    const QImage image = render(box);
    // With 19 columns starting at knobLeft, the centre column is knobLeft + 9.
    const int centre = knobLeft + 9;
    QCOMPARE(image.pixelColor(centre, 11), QColor(Qt::white));
    // Fully inside the knob on both sides, track just outside it.
    QCOMPARE(image.pixelColor(knobLeft + 1, 11), QColor(Qt::white));
    QCOMPARE(image.pixelColor(knobLeft + 17, 11), QColor(Qt::white));
    // Checks beside the knob are skipped near the box's edges: for knobLeft 2 the left check is
    // skipped, while 2 + 20 = 22 and 18 + 20 = 38 stay below 39 and are checked.
    if (knobLeft > 3)
        QCOMPARE(image.pixelColor(knobLeft - 2, 11), dark);
    if (knobLeft + 20 < 39)
        QCOMPARE(image.pixelColor(knobLeft + 20, 11), dark);
    // The knob is 2 pixels from the top and bottom.
    QCOMPARE(image.pixelColor(centre, 0), dark);
    QCOMPARE(image.pixelColor(centre, 22), dark);
}

void TestCustomCheckBox::leftPressTogglesAtOnce()
{
    CustomCheckBox box;
    QSignalSpy clicked(&box, &QAbstractButton::clicked);
    QSignalSpy toggled(&box, &QAbstractButton::toggled);

    // The box is already checked before any release, so the toggle happens on the press.
    QVERIFY(press(box, Qt::LeftButton));
    QVERIFY(box.isChecked());
    QCOMPARE(clicked.size(), 1);
    // clicked carries the new checked state: true after the first press and false after the
    // second.
    QCOMPARE(clicked.first().first().toBool(), true);
    QCOMPARE(toggled.size(), 1);

    // The release does not toggle a second time.
    QTest::mouseRelease(&box, Qt::LeftButton);
    QVERIFY(box.isChecked());

    QVERIFY(press(box, Qt::LeftButton));
    QVERIFY(!box.isChecked());
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.last().first().toBool(), false);
}

void TestCustomCheckBox::otherButtonsChangeNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestCustomCheckBox::otherButtonsChangeNothing()
{
    QFETCH(Qt::MouseButton, button);
    CustomCheckBox box;
    QSignalSpy clicked(&box, &QAbstractButton::clicked);
    QSignalSpy toggled(&box, &QAbstractButton::toggled);

    // A right or middle press is not accepted and leaves the checked state, signals, knob position
    // and animations untouched.
    QVERIFY(!press(box, button));
    QTest::mouseRelease(&box, button);
    QVERIFY(!box.isChecked());
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(toggled.size(), 0);
    QCOMPARE(box.position(), 0.0);
    QCOMPARE(colorAnimations(box), 0);
}

void TestCustomCheckBox::stateAfterAnimation()
{
    CustomCheckBox box;
    box.show();

    QVERIFY(press(box, Qt::LeftButton));
    // Position and color move on separate animations and each is waited for; the color animation
    // child is gone once it has finished.
    QTRY_COMPARE_WITH_TIMEOUT(box.position(), 0.95, animationWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(box.color(), dark, animationWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(colorAnimations(box), 0, animationWaitMs);
    QImage image = render(box);
    // At 0.95 the knob covers columns 18 to 36, so column 27 is inside it and column 8 is dark
    // track.
    QCOMPARE(image.pixelColor(27, 11), QColor(Qt::white));
    QCOMPARE(image.pixelColor(8, 11), dark);

    box.setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(box.position(), 0.0, animationWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(box.color(), lightGrey, animationWaitMs);
    image = render(box);
    QCOMPARE(image.pixelColor(11, 11), QColor(Qt::white));
    QCOMPARE(image.pixelColor(30, 11), lightGrey);
}

void TestCustomCheckBox::setterRepaintsOnlyOnChange()
{
    CustomCheckBox box;
    PaintCounter counter;
    box.installEventFilter(&counter);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY(counter.paints > 0);
    // Let the repaints of showing and activation settle first.
    for (int i = 0; i < 20 && counter.paints > 0; ++i) {
        counter.paints = 0;
        QTest::qWait(100);
    }
    QCOMPARE(counter.paints, 0);

    // Setting the current values again must not schedule a repaint, so 100 ms later the count is
    // still zero.
    box.setPosition(box.position());
    box.setColor(box.color());
    QTest::qWait(100);
    QCOMPARE(counter.paints, 0);

    box.setPosition(0.5);
    // A real change gives exactly one paint for each setter.
    QTRY_COMPARE(counter.paints, 1);
    counter.paints = 0;
    box.setColor(dark);
    QTRY_COMPARE(counter.paints, 1);
}

void TestCustomCheckBox::setupAnimationTwiceAnimatesOnce()
{
    CustomCheckBox box;
    // Calling setupAnimation twice must still leave only one color animation once the box is
    // checked.
    box.setupAnimation();
    box.setupAnimation();
    box.setChecked(true);
    QCOMPARE(colorAnimations(box), 1);
    QTRY_COMPARE_WITH_TIMEOUT(box.color(), dark, animationWaitMs);
    // The two animations run on timers of their own: under load the knob may be a tick behind.
    QTRY_COMPARE_WITH_TIMEOUT(box.position(), 0.95, animationWaitMs);
}

QTEST_MAIN(TestCustomCheckBox)
#include "tst_customcheckbox.moc"
