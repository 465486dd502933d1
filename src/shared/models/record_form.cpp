/*
 * Gives the text of plain values, to which the header's templates reduce optionals, lists and
 * nested records when RecordText prints a field.
 */
#include "shared/models/record_form.h"

namespace ostrim::detail {

QString textOf(const QString &v) { return v; }
QString textOf(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(qint64 v) { return QString::number(v); }
QString textOf(const DateTime &v) { return v.toIso8601String(); }
QString textOf(const QJsonObject &v) { return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact)); }

} // namespace ostrim::detail
