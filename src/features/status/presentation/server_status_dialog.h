#pragma once

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/status/domain/server_status_provider.h"

class QWidget;

namespace ostrim {

struct HalvoColors;

namespace state {
class Container;
}

// Opens the "Server status" dialog over `context`'s window (a click outside or Escape
// closes it) and completes when it is closed. The report is fetched at the first opening
// only; "Refresh" and the error view's retry fetch it again.
QCoro::Task<> showServerStatusDialog(QWidget* context, state::Container& container);

// The dialog itself, for callers that open it on their own (and for the gallery).
QWidget* makeServerStatusDialog(state::Container& container);

namespace status_look {
// Title and colour of an overall state ("ok", "partial", "degraded", anything else).
QString overallTitle(const QString& status);
QColor overallColor(const QString& status, const HalvoColors& colors);
// "up 2m · v1.0 · 12 online" (the count only when reported).
QString factsLine(const ServerStatus& status);
// Glyph and colour of a component's state ("ok", "down", "unconfigured", anything else).
QString componentGlyph(const QString& status);
QColor componentColor(const QString& status, const HalvoColors& colors);
// "12.3 ms"
QString latencyText(double ms);
} // namespace status_look

} // namespace ostrim
