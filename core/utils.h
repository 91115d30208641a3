#pragma once

#include "kestildata.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Text form of a MIDI message: note;channel+1;value;cc;active, all in decimal.
QString serializeMidiStatusMessage(midiStatusMessage message);
// Reads the text form back; also accepts the "->  CUSTOM MIDI" label and parentheses around it.
midiStatusMessage deserializeMidiStatusMessage(const QString &text);

QString extractTextInParentheses(const QString &text);
// The name, or "SL" and the index when the name is empty; the type is not used.
QString formatSetlistName(const QString &name, int type, int index);

// CRC-32 as used by zlib and ZIP; 0 for no bytes.
quint32 calculateCRC32(const QByteArray &data);
// CRC-32 of a file's bytes; 0 (and a warning) when it cannot be opened.
quint32 calculateCRC32(const QString &filePath);

QString modeToString(int mode);
int determineSetlistMode(const QString &text);
QMap<int, QString> getColorsToStringMap();
int stringToInt(const QString &text);
QString removeMidiSysexSeparator(QString text);
int convertMidiChunkToInt(QString text);
QString padToPrint(const pad &p, bool unused);
