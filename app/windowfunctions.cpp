/*
 * Loads the style sheet and images from the resources and produces derived pixmaps: SVGs rendered
 * to a size, recoloured, rotated or framed. The SVG helpers paint the whole view box over a pixmap
 * of the requested size, so the picture stretches to that size. An empty size gives a null pixmap.
 */
#include "windowfunctions.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

namespace {

const QString kStyleSheetPath = QStringLiteral(":/stylesheet.css");
const QString kIconPrefix = QStringLiteral(":/icons/");
const QString kUnusedIconPrefix = QStringLiteral(":/images/icons/");

// Indexed by setlist type (Ableton, Pro Tools, Logic, Reaper, MIDI).
const char *const kModeLogoFiles[] = {"ableton_logo.png", "protools_logo.png", "logic_logo.png",
                                      "reaper_logo.png", "midi_logo.png"};
// Number of logo files, 5, so logoFile accepts types 0 to 4 only.
constexpr int kModeLogoCount = int(sizeof(kModeLogoFiles) / sizeof(kModeLogoFiles[0]));

const QSize kMessageBoxButtonMinimum(100, 30);
constexpr qreal kRoundedBorderRadius = 20;

// Logo file name of a setlist type; a type out of range gives an empty name, so the callers return
// their prefix alone.
QString logoFile(int mode)
{
    if (mode < 0 || mode >= kModeLogoCount)
        return {};
    return QString::fromLatin1(kModeLogoFiles[mode]);
}

// A transparent pixmap of the size with the SVG rendered over all of it; null when the size
// is empty (painting on a null pixmap only produces warnings).
QPixmap renderSvg(const QString &svgPath, const QSize &size)
{
    if (size.isEmpty())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svgPath);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

QString applicationStyleSheet()
{
    QFile file(kStyleSheetPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString modeLogo(int mode)
{
    return kIconPrefix + logoFile(mode);
}

QString getModeLogoPath(int mode)
{
    return kUnusedIconPrefix + logoFile(mode);
}

void msgBoxApplyStyle(QMessageBox *box, const QString &styleSheet)
{
    box->setStyleSheet(styleSheet);
    // Only the buttons present now are styled; buttons added to the box later keep the default
    // size and look.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        button->setStyleSheet(styleSheet);
        button->setMinimumSize(kMessageBoxButtonMinimum);
    }
}

void loadSvg(const QString &svgPath, QLabel *label)
{
    // Rendered at the label's size at this moment, so a label with an empty size gets a null
    // pixmap; scaled contents stretch the picture if the label is resized later.
    const QPixmap pixmap = renderSvg(svgPath, label->size());
    label->setScaledContents(true);
    label->setPixmap(pixmap);
}

void loadSvg(const QString &svgPath, QAbstractButton *button, bool useButtonSize)
{
    QSize size = button->size();
    // Without useButtonSize the icon takes the SVG's view box size; a view box of zero size gives
    // a null icon.
    if (!useButtonSize) {
        QSvgRenderer renderer(svgPath);
        size = renderer.viewBoxF().size().toSize();
    }
    const QPixmap pixmap = renderSvg(svgPath, size);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(size);
}

void loadIcon(QAbstractButton *button, const QString &imagePath, int margin)
{
    const QPixmap pixmap(imagePath);
    // The margin is taken once from width and height: a 40 by 40 button with margin 8 gets a 32 by
    // 32 icon.
    button->setIconSize(button->size() - QSize(margin, margin));
    button->setIcon(QIcon(pixmap));
}

void loadIcon(QLabel *label, const QString &imagePath, int /*unused*/)
{
    const QPixmap pixmap(imagePath);
    label->setScaledContents(true);
    label->setPixmap(pixmap);
}

QPixmap rotatePixmap(const QPixmap &pixmap, qreal angleDegrees)
{
    return pixmap.transformed(QTransform().rotate(angleDegrees), Qt::FastTransformation);
}

QPixmap changeNonTransparentPixels(const QPixmap &pixmap, const QColor &color)
{
    // Non-premultiplied ARGB32 lets each pixel be read and written as a QRgb with its own alpha.
    // Example: a pixel at alpha 128 with the colour red becomes red at alpha 128; pixels at alpha
    // 0 are left alone.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb rgb = color.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha != 0)
                line[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha);
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap renderSvgWithBackground(const QString &svgPath, const QSize &size, const QColor &background)
{
    if (size.isEmpty())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(background);
    QSvgRenderer renderer(svgPath);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

QPixmap drawRoundedSquareAroundPixmap(const QPixmap &pixmap, int borderWidth, const QColor &color)
{
    // The canvas grows by the border on each side: a 64 by 64 pixmap with border 4 gives 72 by 72,
    // with the pixmap drawn at (4, 4).
    const QSize size = pixmap.size() + QSize(2 * borderWidth, 2 * borderWidth);
    if (size.isEmpty())
        return {};
    QPixmap result(size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(borderWidth, borderWidth, pixmap);
    painter.setPen(QPen(color, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(result.rect()), kRoundedBorderRadius, kRoundedBorderRadius,
                            Qt::AbsoluteSize);
    return result;
}
