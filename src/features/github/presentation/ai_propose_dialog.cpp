/*
 * Builds the dialog that takes a file path and an instruction, hands both to proposeChange() and
 * then leads the user to the pull request list. makeAiProposeDialog() joins the frame, the body
 * and two actions; the submit action calls submit(), which checks the fields, locks the form
 * through redraw() and waits for the answer. The state of the dialog after that wait decides the
 * rest: once it is closed, neither a toast nor a page change follows, although no code here
 * cancels the request itself.
 */
#include "features/github/presentation/ai_propose_dialog.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "features/github/github_navigation.h"
#include "features/github/github_providers.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace detail {

namespace {

QWidget* labelled(const QString& label, QWidget* field)
{
    auto* text = new TextLabel(label, TextStyle::labelMedium, &HalvoColors::textSecondary);
    return vbox({text, field}, 6);
}

} // namespace

AiProposeBody::AiProposeBody(state::Container& container, QString serverId, QPointer<QWidget> context)
    : _container(container), _serverId(std::move(serverId)), _context(std::move(context))
{
    QFont intro = AppTypography::font(TextStyle::bodySmall);
    intro.setPixelSize(12);
    auto* text = new CardParagraph(QStringLiteral("The AI rewrites one file and opens a pull request against the repository "
                                                  "bound to this server. Nothing is merged, and the default branch is never "
                                                  "touched."),
                                   intro, &HalvoColors::textSecondary);
    _path = new QLineEdit;
    _path->setObjectName(QStringLiteral("proposePath"));
    _path->setPlaceholderText(QStringLiteral("src/…/network/http_client.cpp"));
    _path->setAccessibleName(_path->placeholderText());
    _instruction = new QPlainTextEdit;
    _instruction->setObjectName(QStringLiteral("proposeInstruction"));
    _instruction->setPlaceholderText(QStringLiteral("Rename the timeout constant and document why it is 30s"));
    _instruction->setAccessibleName(_instruction->placeholderText());
    // Tab moves on to the next widget instead of typing a tab, so the keyboard can leave this
    // field.
    _instruction->setTabChangesFocus(true);
    fitLines(_instruction, 3, 6);

    QFont small = AppTypography::font(TextStyle::bodySmall);
    small.setPixelSize(11);
    auto* note = new detail::LineText(QStringLiteral("Reading the file, asking the model, opening the pull request…"), small,
                              &HalvoColors::textMuted);
    _working = hbox({new ProgressSpinner(14, 2, &HalvoColors::accent), note}, 8);
    _working->setObjectName(QStringLiteral("proposeWorking"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(text);
    layout->addWidget(labelled(QStringLiteral("File"), _path));
    layout->addWidget(labelled(QStringLiteral("What should change"), _instruction));
    layout->addWidget(_working);
    // Sets the first state: _submitting is false, so the working row starts hidden.
    redraw();
}

void AiProposeBody::redraw()
{
    _path->setEnabled(!_submitting);
    _instruction->setEnabled(!_submitting);
    _working->setVisible(_submitting);
    // Still null when the constructor calls redraw(), because makeAiProposeDialog() attaches the
    // action only afterwards.
    if (_submitAction) {
        _submitAction->setLabel(_submitting ? QStringLiteral("Working…") : QStringLiteral("Open pull request"));
        _submitAction->setEnabled(!_submitting);
    }
}

// Runs one submission from check to navigation. The submit action drops the returned task, so a
// failure of the request has to be caught and shown in here.
QCoro::Task<> AiProposeBody::submit()
{
    const QString path = _path->text().trimmed();
    const QString instruction = _instruction->toPlainText().trimmed();
    // Both texts are trimmed first, so a field holding only blanks counts as empty.
    if (path.isEmpty() || instruction.isEmpty()) {
        showToast(this, QStringLiteral("Both a file and an instruction are needed"), {.kind = ToastKind::error});
        co_return;
    }
    // A second call while a request is waiting ends here, so one body never has two requests
    // running.
    if (_submitting) {
        co_return;
    }
    // The body can be destroyed during the co_await, so code after it must ask open() before
    // touching a member.
    QPointer<AiProposeBody> self(this);
    // Still open: not dismissed (Cancel, Escape, the close button) while the model worked.
    auto open = [self] {
        DialogRoute* route = self ? dialogRouteOf(self) : nullptr;
        return route && route->isOpen();
    };
    _submitting = true;
    redraw();
    // What is needed after the wait is put into locals of the coroutine, which do not depend on
    // the body. The container is only a reference and has to outlive the request.
    state::Container& container = _container;
    const QString serverId = _serverId;
    const QPointer<QWidget> context = _context;
    std::optional<qint64> number;
    try {
        number = co_await proposeChange(container, serverId, path, instruction);
    } catch (...) {
        // A failure unlocks the form with its text intact for another try. If the dialog is closed
        // by then, the failure is dropped.
        if (open()) {
            showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not open a pull request.")),
                      {.kind = ToastKind::error});
            self->_submitting = false;
            self->redraw();
        }
        co_return;
    }
    if (!open()) {
        co_return;
    }
    // The toast outlives the dialog: it is raised from the window, not from the body.
    QWidget* toastContext = context ? context.data() : self->window();
    // Closing comes after toastContext is chosen, because the fallback still reads the body's
    // window.
    dialogRouteOf(self)->close();
    showToast(toastContext,
              number ? QStringLiteral("Opened pull request #%1 — review it before merging").arg(*number)
                     : QStringLiteral("Pull request opened"),
              {.kind = ToastKind::info});
    const GoToLocation& go = container.read(githubGoProvider.ref()).value();
    // Without a go function or a location for this server, the toast is the only sign of success.
    if (const std::optional<QString> location = pullRequestsLocation(serverId); go && location) {
        go(*location);
    }
}

} // namespace detail

AppDialog* makeAiProposeDialog(state::Container& container, const QString& serverId, QWidget* context)
{
    auto* body = new detail::AiProposeBody(container, serverId, context);
    // The frame takes its actions when it is built, so Cancel cannot capture the frame directly.
    // It shares this pointer, which is null until the frame exists and is filled below.
    auto self = std::make_shared<QPointer<AppDialog>>();
    // A weak pointer, so pressing the action after the body is gone does nothing.
    QPointer<detail::AiProposeBody> b(body);
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"), [self] {
        if (DialogRoute* route = *self ? dialogRouteOf(*self) : nullptr) {
            route->close();
        }
    });
    auto* submit = new AppDialogAction(QStringLiteral("Open pull request"), [b] {
        if (b) {
            b->submit();
        }
    });
    // From here on redraw() can relabel and disable the button while a request runs.
    body->setSubmitAction(submit);
    AppDialogOptions options;
    options.icon = QStringLiteral("auto_awesome");
    options.width = 560;
    options.actions = {cancel, submit};
    auto* dialog = new AppDialog(QStringLiteral("Ask AI for a change"), body, options);
    *self = dialog;
    // Once inside the frame: the frame remembers which field to focus when it opens.
    body->pathField()->setFocus();
    return dialog;
}

QCoro::Task<> showAiProposeDialog(QWidget* context, state::Container& container, QString serverId)
{
    // The same widget hosts the dialog and is kept by the body as the place to raise the success
    // toast.
    co_await showDialog(context, makeAiProposeDialog(container, serverId, context));
}

} // namespace ostrim
