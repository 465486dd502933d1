/*
 * Asks the user for a text and turns the way the dialog closes into an optional string. Both
 * buttons and the submit handler go through one closure, which closes the dialog's route with the
 * text or with an invalid QVariant. showReviseDialog awaits that result and maps the invalid value
 * to nothing.
 */
#include "features/agent/presentation/revise_dialog.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "core/router/dialog_host.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace {

constexpr int kWidth = 420;

// Keeps the text within the limit however it arrives (typing, pasting).
void clampText(QPlainTextEdit* field)
{
    const QString text = field->toPlainText();
    if (text.size() <= reviseTextLimit) {
        return;
    }
    // setPlainText moves the cursor to the start, so its position is saved and put back. With 2010
    // characters, a cursor at 2005 lands on 2000 and one at 100 stays there.
    QTextCursor cursor = field->textCursor();
    const int position = std::min<int>(cursor.position(), reviseTextLimit);
    // This emits textChanged again; the nested call finds the text within the limit and returns at
    // once, which ends the recursion.
    field->setPlainText(text.left(reviseTextLimit));
    cursor = field->textCursor();
    cursor.setPosition(position);
    field->setTextCursor(cursor);
}

} // namespace

AppDialog* makeReviseDialog(const QString& hint)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("reviseField"));
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setTabChangesFocus(true);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fitLines(field, 2, 4);
    auto* counter = new detail::TextLabel(QStringLiteral("0/%1").arg(reviseTextLimit), TextStyle::bodySmall,
                                          &HalvoColors::textMuted);
    counter->setObjectName(QStringLiteral("reviseCounter"));
    counter->setAlignment(Qt::AlignRight);
    QObject::connect(field, &QPlainTextEdit::textChanged, counter, [field, counter] {
        // Clamping precedes counting, so the counter does not show more than the limit.
        clampText(field);
        counter->setText(QStringLiteral("%1/%2").arg(field->toPlainText().size()).arg(reviseTextLimit));
    });
    layout->addWidget(field);
    layout->addWidget(counter);

    // The actions need the dialog before it exists, so they share a pointer that is filled in
    // after construction. It turns null when the dialog is destroyed, and finish then does
    // nothing.
    auto self = std::make_shared<QPointer<AppDialog>>();
    auto finish = [self, field](bool send) {
        if (DialogRoute* route = *self ? dialogRouteOf(*self) : nullptr) {
            route->close(send ? QVariant(field->toPlainText()) : QVariant());
        }
    };
    AppDialogOptions options;
    options.actions = {new AppDialogAction(QStringLiteral("Cancel"), [finish] { finish(false); }),
                       new AppDialogAction(QStringLiteral("Send"), [finish] { finish(true); }, {.primary = true})};
    options.width = kWidth;
    options.scrollable = true;
    options.onSubmit = [finish] { finish(true); };
    auto* dialog = new AppDialog(QStringLiteral("Request changes"), body, options);
    *self = dialog;
    // Once inside the frame: the frame remembers which field to focus when it opens.
    field->setFocus();
    return dialog;
}

QCoro::Task<std::optional<QString>> showReviseDialog(QWidget* context, QString hint)
{
    const QVariant result = co_await showDialog(context, makeReviseDialog(hint));
    // Sending an empty field still gives a valid QVariant, so the caller gets an empty string,
    // distinct from a cancel.
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    co_return result.toString();
}

} // namespace ostrim
