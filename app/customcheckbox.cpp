/*
 * Draws a check box as a toggle switch: paintEvent reads knobPosition and trackColor, and the
 * "position" and "color" properties let QPropertyAnimation move them between the two ends. Each
 * toggled signal, whether it comes from a click or from setChecked, runs animateToggle. That
 * restarts the one shared position animation and starts a new colour animation that deletes
 * itself. The setters repaint only when the value really changes.
 */
#include "customcheckbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

constexpr int switchWidth = 40;
constexpr int switchHeight = 23;
constexpr int animationMs = 300;
constexpr double leftEnd = 0.0;
constexpr double rightEnd = 0.95;
constexpr int knobMargin = 2;
const QColor offColor(Qt::lightGray);
const QColor onColor(QStringLiteral("#3D3D3D"));

} // namespace

CustomCheckBox::CustomCheckBox(QWidget *parent)
    : QCheckBox(parent), positionAnimation(new QPropertyAnimation(this, "position", this))
{
    setFixedSize(switchWidth, switchHeight);
    // One pairing everywhere: unchecked is left and light grey, checked is right and dark, in
    // the constructor and at the end of both animations.
    trackColor = isChecked() ? onColor : offColor;
    knobPosition = isChecked() ? rightEnd : leftEnd;
    setupAnimation();
}

void CustomCheckBox::setupAnimation()
{
    positionAnimation->setDuration(animationMs);
    // Unique: a second call must not start every animation twice.
    connect(this, &QCheckBox::toggled, this, &CustomCheckBox::animateToggle, Qt::UniqueConnection);
}

void CustomCheckBox::setPosition(double position)
{
    if (position == knobPosition)
        return;
    knobPosition = position;
    update();
}

void CustomCheckBox::setColor(const QColor &color)
{
    if (color == trackColor)
        return;
    trackColor = color;
    update();
}

void CustomCheckBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Buttons other than the left one pass on to the parent.
        event->ignore();
        return;
    }
    // The switch flips on the press, not on the release.
    setChecked(!isChecked());
    // The base press handler is not called, so clicked is emitted here; setChecked has already
    // emitted toggled if the state changed.
    emit clicked(isChecked());
    event->accept();
}

void CustomCheckBox::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    painter.setBrush(trackColor);
    painter.drawRoundedRect(QRect(0, 0, w, h), h / 2, h / 2);

    painter.setBrush(Qt::white);
    // The position scales the knob's travel, w - h. At 40 × 23, knobLeft runs from 2 to 2 +
    // int(0.95 * 17) = 18, and the 19-pixel knob then ends 3 pixels from the right edge.
    const int knobLeft = knobMargin + static_cast<int>(knobPosition * (w - h));
    painter.drawEllipse(QRect(knobLeft, knobMargin, h - 2 * knobMargin, h - 2 * knobMargin));
}

void CustomCheckBox::animateToggle(bool checked)
{
    // Stopping first lets a quick second toggle start from its proper end.
    positionAnimation->stop();
    positionAnimation->setStartValue(checked ? leftEnd : rightEnd);
    positionAnimation->setEndValue(checked ? rightEnd : leftEnd);
    positionAnimation->start();

    // A new colour animation is made for each toggle and is deleted when it stops.
    auto *colorAnimation = new QPropertyAnimation(this, "color", this);
    colorAnimation->setDuration(animationMs);
    colorAnimation->setStartValue(checked ? offColor : onColor);
    colorAnimation->setEndValue(checked ? onColor : offColor);
    colorAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}
