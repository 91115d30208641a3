#pragma once

#include <QCheckBox>
#include <QColor>

class QPropertyAnimation;

// A check box drawn as a sliding toggle switch: a rounded track and a white knob, both animated
// when the state changes. Unchecked: knob left on a light grey track; checked: knob right on a
// dark track.
class CustomCheckBox : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(double position READ position WRITE setPosition)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit CustomCheckBox(QWidget *parent = nullptr);

    double position() const { return knobPosition; }
    void setPosition(double position);
    QColor color() const { return trackColor; }
    void setColor(const QColor &color);

    // Duration and connection of the toggle animation; already done by the constructor, and
    // safe to call again.
    void setupAnimation();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void animateToggle(bool checked);

private:
    double knobPosition = 0.0;
    QColor trackColor;
    QPropertyAnimation *positionAnimation = nullptr;
};
