/*
 * Builds the validator's pattern from the escaped field end, and removes that marker from text
 * that never passed the validator.
 */
#include "fieldtextvalidator.h"

namespace {
const QString kFieldEnd = QStringLiteral("<");
} // namespace

FieldTextValidator::FieldTextValidator(QObject *parent)
    : QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[^%1]*").arg(QRegularExpression::escape(kFieldEnd))),
          parent)
{}

QString FieldTextValidator::stripped(QString text)
{
    return text.remove(kFieldEnd);
}
