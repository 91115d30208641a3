#pragma once

#include <QRegularExpressionValidator>

// Accepts any text without "<". The device ends each text field of its payload with "<" and
// has no escape, so a typed "<" would split the field on the device.
class FieldTextValidator : public QRegularExpressionValidator
{
    Q_OBJECT
public:
    explicit FieldTextValidator(QObject *parent = nullptr);

    // The text without any field end; for texts that did not pass the validator (files).
    static QString stripped(QString text);
};
