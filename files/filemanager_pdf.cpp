// The printed setlist: an HTML sheet laid out by QTextDocument and printed to an A2 PDF.
#include "filemanager.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

namespace {

// Resource path in Qt's resource system (the ":/" prefix), so the logo is read from inside the
// program and not from disk.
const QString LOGO_PATH = QStringLiteral(":/images/icons/nivlen_black.png");
constexpr int SECONDS_PER_MINUTE = 60;

// Encodes the logo as PNG into an in-memory buffer and returns it as base64 text for the data URI
// in the sheet's img tag. If the image cannot be loaded, nothing is written to the buffer and the
// result is an empty string.
QString logoAsBase64()
{
    const QImage logo(LOGO_PATH);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!logo.isNull())
        logo.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Seconds as text to m:ss; a text that is not a decimal number counts as 0.
QString formatLength(const QString &seconds)
{
    // Worked example: "278" gives total 278, then 278 / 60 = 4 and 278 % 60 = 38, so "4:38". "95"
    // gives "1:35". "5" gives "0:05", because the seconds are padded to two digits with '0'.
    const int total = seconds.toInt();
    return QStringLiteral("%1:%2")
        .arg(total / SECONDS_PER_MINUTE)
        .arg(total % SECONDS_PER_MINUTE, 2, 10, QLatin1Char('0'));
}

QString centredCell(const QString &text)
{
    // Setlist texts are user data: escaped so they print as typed and never become markup.
    return QStringLiteral("<td style=\"text-align: center;\">") + text.toHtmlEscaped() +
           QStringLiteral("</td>");
}

// Builds the sheet in four parts, in order: the logo, the escaped setlist name as a heading, a
// header row, and one table row per track. The header row and the track rows test the same
// conditions, so each detail cell sits under its heading.
QString buildSheet(const setlist &list, bool showBpm, bool showKey, bool showLength)
{
    QString html;
    html += QStringLiteral("<p style='color: black; font-size: 28px;'>");
    html += QStringLiteral("<div style='overflow: auto;'><div style='float: center;'><img src=");
    html += QStringLiteral("\"data:image/png;base64,") + logoAsBase64() + QStringLiteral("\"");
    html += QStringLiteral(" height='50' alt='Nivlen Image' /></div>");
    html += QStringLiteral("</p>");

    html += QStringLiteral("<h2 style='color: black; font-size: 40px;'> Setlist: ");
    html += list.name.toHtmlEscaped();
    html += QStringLiteral("</h2>");

    html += QStringLiteral("<table class=\"center\" style='color: black; font-size: 20px;'>");
    html += QStringLiteral("<tr>");
    html += QStringLiteral("<td><strong>Track name &nbsp; &nbsp; &nbsp;&nbsp; &nbsp; &nbsp; "
                           "&nbsp;&nbsp; &nbsp; &nbsp; &nbsp;&nbsp;</strong></td>");
    // Whether BPM, Key and Length can appear at all depends on the setlist's type. The three flags
    // can only switch those columns off, never add them to a type without details.
    const bool details = setlistHasTrackDetails(list.type);
    if (details && showBpm)
        html += QStringLiteral("<td><strong> &nbsp; &nbsp;BPM &nbsp; &nbsp;</strong></td>");
    if (details && showKey)
        html += QStringLiteral("<td><strong> &nbsp; &nbsp; Key &nbsp; &nbsp;</strong></td>");
    if (details && showLength)
        html += QStringLiteral("<td><strong> &nbsp; &nbsp; Length &nbsp; &nbsp;</strong></td>");
    html += QStringLiteral("</tr>");

    // Every track name is escaped so it prints as typed; the cells after it follow the same order
    // as the header (BPM, Key, Length).
    for (const track &t : list.tracks) {
        html += QStringLiteral("<tr>");
        html += QStringLiteral("<td>") + t.name.toHtmlEscaped() + QStringLiteral("</td>");
        if (details) {
            if (showBpm)
                html += centredCell(t.bpm);
            if (showKey)
                html += centredCell(t.key);
            if (showLength)
                html += centredCell(formatLength(t.length));
        } else if (list.type == MODES_BANK) {
            html += centredCell(t.spare1);
            html += centredCell(t.spare2);
            html += centredCell(t.spare3);
            html += centredCell(t.spare4);
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

} // namespace

// Lays the HTML out with QTextDocument and prints it to a PDF at the given path; the setlist and
// path are taken by value.
void FileManager::exportSetlistToPDF(QString path, setlist list, bool showBpm, bool showKey,
                                     bool showLength)
{
    QTextDocument document;
    document.setHtml(buildSheet(list, showBpm, showKey, showLength));

    // One printer object set to PDF output, so nothing reaches a physical printer.
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // A2 paper; a long setlist is split over as many A2 pages as the document's layout needs.
    printer.setPageSize(QPageSize(QPageSize::A2));
    document.print(&printer);
}
