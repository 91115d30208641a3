#pragma once

#include "kestildata.h"
#include "kestilsimstate.h"

#include <QStringList>

// Pads and setlists as lines of text, so a comparison failure shows the first differing record.
inline QStringList describe(const QList<pad> &pads)
{
    QStringList out;
    for (const pad &p : pads)
        out.append(KestilSimState::fieldsOfPad(p).join(QLatin1Char('|')));
    return out;
}

inline QStringList describe(const QList<setlist> &setlists)
{
    QStringList out;
    for (const setlist &s : setlists) {
        out.append(QStringLiteral("%1|%2").arg(s.type).arg(s.name));
        for (const track &t : s.tracks)
            out.append(
                QStringLiteral("  %1|%2|%3|%4|%5").arg(t.key, t.length, t.bpm, t.name).arg(t.note));
    }
    return out;
}
