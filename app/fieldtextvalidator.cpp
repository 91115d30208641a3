#include "fieldtextvalidator.h"

namespace {
const QString fieldEnd = QStringLiteral("<");
} // namespace

FieldTextValidator::FieldTextValidator(QObject *parent)
    : QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[^%1]*").arg(QRegularExpression::escape(fieldEnd))),
          parent)
{}

QString FieldTextValidator::stripped(QString text)
{
    return text.remove(fieldEnd);
}
