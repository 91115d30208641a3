/*
 * Builds and reads strings of fields separated by "<": each append adds a field and its separator,
 * and reading splits the whole reply.
 */
#include "payload.h"

#include <QStringList>

namespace {
const QString fieldSeparator = QStringLiteral("<");
} // namespace

QString addToBuffer(const QString &buffer, int value)
{
    return buffer + QString::number(value) + fieldSeparator;
}

QString addToBuffer(const QString &buffer, const QString &text)
{
    return buffer + text + fieldSeparator;
}

QString getStringFromBuffer(const QString &reply, int index)
{
    // Empty fields are kept so indices stay aligned.
    const QStringList fields = reply.split(fieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (index < 0 || index >= fields.size())
        return QString();
    return fields.at(index);
}

int getNumberFromBuffer(const QString &reply, int index)
{
    bool ok = false;
    const int value = getStringFromBuffer(reply, index).toInt(&ok, 10);
    // A missing or non-numeric field reads as 0.
    return ok ? value : 0;
}
