// Renders the PNG pictures and the application icon from their SVG sources.
// Built and run by render.sh; not part of the program's build.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Draws the SVG over the whole image of the requested size. For an unreadable source it prints a
// message and returns a null image, which the callers treat as a failure.
static QImage render(const QString &svgPath, QSize size)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(svgPath));
        return {};
    }
    // Premultiplied ARGB filled with transparency, so any area the SVG does not paint stays clear
    // in the saved PNG.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// An .ico holding PNG images, one per size, as Windows Vista and later read them.
static bool writeIco(const QString &path, const QList<QImage> &images)
{
    // Every image is encoded first so that each PNG's byte size is known before the directory
    // entries that must state it are written.
    QList<QByteArray> pngs;
    for (const QImage &image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.append(png);
    }
    QFile file(path);
    // Returns false when the file cannot be opened; by then the PNGs exist only in memory and
    // nothing has been written.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // ICO header, little-endian as the format requires: a reserved 0, type 1 for an icon, then the
    // number of images.
    out << quint16(0) << quint16(1) << quint16(images.size());
    // The first image starts after the 6-byte header and one 16-byte directory entry per image.
    // With four images that is 6 + 64 = 70.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        // Width and height are both taken from the width, so the images are expected to be square.
        // The format stores 256 as 0 in its one-byte fields. Then come no palette, a reserved
        // byte, 1 plane, 32 bits per pixel, the PNG's size and its offset.
        out << quint8(side >= 256 ? 0 : side) << quint8(side >= 256 ? 0 : side) << quint8(0)
            << quint8(0) << quint16(1) << quint16(32) << quint32(pngs[i].size()) << offset;
        // Each entry's offset is the previous one plus the previous PNG's size. Example: if the
        // first PNG is 400 bytes, the second starts at 70 + 400 = 470.
        offset += pngs[i].size();
    }
    // The PNG data follows in the same order as the directory entries, so each stored offset
    // points at its own image.
    for (const QByteArray &png : pngs)
        out.writeRawData(png.constData(), png.size());
    return true;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // RESOURCES_DIR must be a string literal, because it is joined to the suffix at compile time.
    const QDir art(QStringLiteral(RESOURCES_DIR "/artwork"));
    const QDir icons(QStringLiteral(RESOURCES_DIR "/icons"));
    struct Job
    {
        QString source;
        QString target;
        QSize size;
    };
    // 128×128 is used for square logos. The device pictures use 240×144, a 5:3 shape.
    const QSize square(128, 128);
    const QSize device(240, 144);
    // Some sources come from the artwork folder and some from the icons folder itself. Every
    // target is a PNG in the icons folder.
    const QList<Job> jobs = {
        {art.filePath("ableton_logo.svg"), icons.filePath("ableton_logo.png"), square},
        {art.filePath("protools_logo.svg"), icons.filePath("protools_logo.png"), square},
        {art.filePath("logic_logo.svg"), icons.filePath("logic_logo.png"), square},
        {art.filePath("reaper_logo.svg"), icons.filePath("reaper_logo.png"), square},
        {art.filePath("midi_logo.svg"), icons.filePath("midi_logo.png"), square},
        {art.filePath("kestilLogo.svg"), icons.filePath("kestilLogo.png"), device},
        {icons.filePath("kestilLogoGray.svg"), icons.filePath("kestilLogoGray.png"), device},
        {icons.filePath("kestilLogoGreen.svg"), icons.filePath("kestilLogoGreen.png"), device},
        {art.filePath("laptopLogo.svg"), icons.filePath("laptopLogo.png"), square},
        {icons.filePath("laptopLogoGreen.svg"), icons.filePath("laptopLogoGreen.png"), square},
        {icons.filePath("configuration.svg"), icons.filePath("configuration.png"), square},
        {icons.filePath("nivlen.svg"), icons.filePath("nivlen.png"), QSize(256, 256)},
        {art.filePath("transferLeft.svg"), icons.filePath("transferLeft.png"), square},
        {art.filePath("transferRight.svg"), icons.filePath("transferRight.png"), square},
        {art.filePath("readOnly.svg"), icons.filePath("readOnly.png"), square},
        {art.filePath("add_setlist.svg"), icons.filePath("add_setlist.png"), square},
        {art.filePath("up.svg"), icons.filePath("up.png"), QSize(32, 32)},
        {art.filePath("down.svg"), icons.filePath("down.png"), QSize(32, 32)},
    };
    int failures = 0;
    // A failed job is reported and counted, and the loop goes on with the rest, so one bad source
    // does not stop the others.
    for (const Job &job : jobs) {
        const QImage image = render(job.source, job.size);
        // A null image (unreadable SVG) and a failed save both count as one failure. For an
        // unreadable SVG, render has already printed "cannot read".
        if (image.isNull() || !image.save(job.target, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(job.target));
            ++failures;
        }
    }
    QList<QImage> iconSizes;
    // Four sizes for the application icon; the 256-pixel one is written with 0 in the directory's
    // size bytes.
    for (int side : {16, 32, 48, 256})
        iconSizes.append(render(art.filePath("icon.svg"), QSize(side, side)));
    if (!writeIco(QStringLiteral(RESOURCES_DIR "/icon.ico"), iconSizes))
        ++failures;
    // The exit status is 1 if any job or the icon failed, otherwise 0.
    return failures == 0 ? 0 : 1;
}
