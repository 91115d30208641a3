#pragma once

// Free helpers that give the window its images, its style sheet and the look of its message
// boxes.
// They hold no state and run on the GUI thread. A path that names no resource yields an
// empty image; nothing is reported.

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

class QAbstractButton;
class QLabel;
class QMessageBox;

// The application style sheet of the embedded resources; empty when it cannot be read, so the
// widgets then keep the default look.
QString applicationStyleSheet();

// ":/icons/" followed by the logo file of a setlist type 0 to 4; ":/icons/" alone otherwise.
QString modeLogo(int mode);

// Gives the box and each of its buttons the style sheet, and every button a minimum size
// large enough for the sheet's padding.
void msgBoxApplyStyle(QMessageBox *box, const QString &styleSheet);

// Renders the SVG into a transparent pixmap of the label's current size and shows it scaled.
void loadSvg(const QString &svgPath, QLabel *label);

// Renders the SVG into a transparent pixmap of the button's size (useButtonSize) or of the
// SVG's view box, and makes it the button's icon at that size.
void loadSvg(const QString &svgPath, QAbstractButton *button, bool useButtonSize);

// Makes the image the button's icon, sized to the button less the margin in each direction.
void loadIcon(QAbstractButton *button, const QString &imagePath, int margin);

// Shows the image in the label, scaled to the label. The int is accepted for symmetry with
// the button form and has no effect.
void loadIcon(QLabel *label, const QString &imagePath, int unused);

QPixmap rotatePixmap(const QPixmap &pixmap, qreal angleDegrees);

// As modeLogo, under the prefix ":/images/icons/" (which holds nothing).
QString getModeLogoPath(int mode);

// Every pixel that is not fully transparent takes the colour's RGB and keeps its own alpha.
QPixmap changeNonTransparentPixels(const QPixmap &pixmap, const QColor &color);

// A pixmap of the size filled with the background colour, the SVG rendered over all of it.
QPixmap renderSvgWithBackground(const QString &svgPath, const QSize &size,
                                const QColor &background);

// The pixmap on a transparent canvas larger by the border on each side, outlined with a
// rounded rectangle (radii 20 px) of the colour and the border's width.
QPixmap drawRoundedSquareAroundPixmap(const QPixmap &pixmap, int borderWidth, const QColor &color);
