#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/widgets/app_dialog_action.h"

class QLineEdit;
class QPlainTextEdit;

namespace ostrim {

class AppDialog;

// "Ask AI for a change": names one file of the repository bound to the server and says what
// should change; the backend rewrites the file and opens a pull request, which the server's
// pull-request screen then lists. Completes when the dialog closes.
QCoro::Task<> showAiProposeDialog(QWidget* context, state::Container& container, QString serverId);

namespace detail {

// The dialog's body and its submit flow.
class AiProposeBody : public QWidget {
    Q_OBJECT
public:
    AiProposeBody(state::Container& container, QString serverId, QPointer<QWidget> context);

    QLineEdit* pathField() const { return _path; }
    QPlainTextEdit* instructionField() const { return _instruction; }
    bool isSubmitting() const { return _submitting; }
    void setSubmitAction(AppDialogAction* action) { _submitAction = action; }
    QCoro::Task<> submit();

private:
    void redraw();

    state::Container& _container;
    QString _serverId;
    QPointer<QWidget> _context;
    QLineEdit* _path;
    QPlainTextEdit* _instruction;
    QWidget* _working;
    QPointer<AppDialogAction> _submitAction;
    bool _submitting = false;
};

} // namespace detail

// The dialog frame with its body, for callers that open it themselves (tests, the gallery).
AppDialog* makeAiProposeDialog(state::Container& container, const QString& serverId, QWidget* context);

} // namespace ostrim
