#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace ostrim {

class AppDialog;

inline constexpr int reviseTextLimit = 2000;

// "Request changes": one text field with `hint`. The entered text as typed (untrimmed) on
// "Send" or Return; nothing on "Cancel" or any other way of closing.
QCoro::Task<std::optional<QString>> showReviseDialog(QWidget* context, QString hint);

// The dialog's content, for callers that open it themselves (tests, the gallery): closes
// its route with the text, or with nothing.
AppDialog* makeReviseDialog(const QString& hint);

} // namespace ostrim
