#pragma once

#include <QString>

// The device's payload text: a sequence of fields, each a decimal number or a text ended by "<".
// There is no escaping: a text holding "<" reads back as two fields.

// The buffer followed by the value in decimal and "<".
QString addToBuffer(const QString &buffer, int value);
// The buffer followed by the text and "<".
QString addToBuffer(const QString &buffer, const QString &text);

// Field number index (from 0) of a reply; empty when there is no such field.
QString getStringFromBuffer(const QString &reply, int index);
// That field read as a signed decimal int; 0 when it is missing, empty, not a number or out of
// the int range.
int getNumberFromBuffer(const QString &reply, int index);
