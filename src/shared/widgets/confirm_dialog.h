#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace ostrim {

class AppDialog;

// The yes/no question a destructive action asks first, phrased as a question ("Kick
// member?") with the verb as the confirm label ("Kick"). True only when the user
// confirms (the button or Return); false for "Cancel" and every dismissal, and when the
// context's window has no dialog host.
QCoro::Task<bool> showConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                    const QString& confirmLabel);

// The confirmation's content, for callers that open it themselves (and for the gallery):
// closes its route with true or false.
AppDialog* makeConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel);

} // namespace ostrim
