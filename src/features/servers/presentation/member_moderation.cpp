/*
 * Supplies the dialogs and the wording for changing a member's role or banning a member.
 * roleChoices() turns the server's roles into the rows to offer, showRolePickerDialog() shows them
 * and showBanDialog() asks for a reason; neither dialog carries out the change, they hand the
 * answer back to the caller. Both wait on showDialog() and read a QVariant: an invalid one means
 * that nothing was chosen, while a map is an answer even when it is empty. The nested optionals
 * they return keep that difference. moderationError() words the failure of the request that
 * follows.
 */
#include "features/servers/presentation/member_moderation.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantMap>

#include "core/network/api_failure.h"
#include "core/router/dialog_host.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace {

int statusOf(const std::exception_ptr& failure)
{
    // std::rethrow_exception must not be given a null pointer, so that case is answered first.
    // Rethrowing is how the type of a stored exception is found out; anything that is not an
    // ApiFailure gives 0 too, which moderationError() words with its general message.
    if (!failure) {
        return 0;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
        return f.status();
    } catch (...) {
        return 0;
    }
}

const QString kRoleKey = QStringLiteral("role");
const QString kReasonKey = QStringLiteral("reason");

} // namespace

QString moderationError(std::exception_ptr failure, const QString& verb, const QString& shownName)
{
    switch (statusOf(failure)) {
    case 403:
        return QStringLiteral("You don't have permission to ") + verb + QStringLiteral(" members");
    case 404:
        return QStringLiteral("That member is no longer in this server");
    default:
        return QStringLiteral("Could not ") + verb + QLatin1Char(' ') + shownName;
    }
}

// With roles d (default), m and a, the picker is offered m and a. A member with role a gets marked
// 2, one with d or with no role gets 0, and one with an id outside the list gets -1. Row 0 is
// "Default", hence the shift of one against the index in `roles`.
RoleChoices roleChoices(const QList<ServerRole>& roles, const std::optional<QString>& memberRoleId)
{
    RoleChoices c;
    for (const ServerRole& r : roles) {
        if (!r.isDefault) {
            c.roles.append(r);
        }
    }
    // The default role's id stands for "Default" itself.
    const bool defaultId = memberRoleId && std::any_of(roles.cbegin(), roles.cend(), [&](const ServerRole& r) {
                               return r.isDefault && r.id == *memberRoleId;
                           });
    c.current = defaultId ? std::nullopt : memberRoleId;
    c.marked = 0;
    if (c.current) {
        for (int i = 0; i < c.roles.size(); ++i) {
            if (c.roles.at(i).id == *c.current) {
                c.marked = i + 1;
                break;
            }
        }
        if (c.marked == 0) {
            c.marked = -1; // a role the payload does not list: nothing is marked
        }
    }
    return c;
}

// Opens the picker and suspends until it has closed. A coroutine does not copy what its reference
// parameters refer to, so shownName and choices are read before the co_await only; after it the
// caller's objects may be gone.
QCoro::Task<RoleChoice> showRolePickerDialog(QWidget* context, const QString& shownName, const RoleChoices& choices)
{
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    QScrollArea* scroll = detail::bareScrollArea(list);
    scroll->setFixedHeight(260);

    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    AppDialogOptions options;
    options.icon = QStringLiteral("shield_outlined");
    options.actions = {cancel};
    options.width = 420;
    auto* dialog = new AppDialog(QStringLiteral("Role for ") + shownName, scroll, options);
    // The slots hold a QPointer, which turns null once the dialog is deleted, so a late call finds
    // nothing to close.
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });

    auto addRow = [&](const QString& label, const QString& subtitle, int index, QVariantMap result) {
        const bool marked = index == choices.marked;
        auto* row = new detail::RoleRadioRow(label, subtitle, marked, list);
        // `marked` and `result` are captured by value because the slot runs after addRow has
        // returned.
        QObject::connect(row, &QAbstractButton::clicked, row, [self, marked, result] {
            if (marked || !self) {
                return;
            }
            if (DialogRoute* route = dialogRouteOf(self)) {
                route->close(result);
            }
        });
        rows->addWidget(row);
    };
    // An empty map rather than no result: a QVariant holding an empty map is still valid, so
    // "Default" can be told from a cancelled dialog.
    addRow(QStringLiteral("Default"), QStringLiteral("The server-wide default role"), 0, QVariantMap{});
    for (int i = 0; i < choices.roles.size(); ++i) {
        addRow(choices.roles.at(i).name, QString(), i + 1, QVariantMap{{kRoleKey, choices.roles.at(i).id}});
    }
    rows->addStretch(1);

    const QVariant result = co_await showDialog(context, dialog);
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    const QVariantMap map = result.toMap();
    // The inner empty optional is spelled out. A std::nullopt here would empty the outer one and
    // turn the choice of "Default" into no choice.
    co_return map.contains(kRoleKey) ? std::optional<QString>(map.value(kRoleKey).toString()) : std::optional<QString>();
}

QCoro::Task<std::optional<std::optional<QString>>> showBanDialog(QWidget* context, const QString& shownName)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* text = new detail::TextLabel(shownName + QStringLiteral(" will not be able to rejoin."), TextStyle::bodyMedium);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(12);
    auto* reason = new detail::LabelledField(QStringLiteral("Reason (optional)"), QString(), body);
    column->addWidget(reason);

    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* ban = new AppDialogAction(QStringLiteral("Ban"), {}, {.danger = true});
    AppDialogOptions options;
    options.icon = QStringLiteral("gpp_bad");
    options.actions = {cancel, ban};
    options.width = 420;
    auto* dialog = new AppDialog(QStringLiteral("Ban member?"), body, options);
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });
    // `reason` is a plain pointer and is read only after `self` has shown that the dialog is still
    // there.
    ban->setOnPressed([self, reason] {
        if (DialogRoute* route = self ? dialogRouteOf(self) : nullptr) {
            const QString trimmed = reason->text().trimmed();
            // The key goes in either way, with an invalid QVariant for a blank reason, so pressing
            // "Ban" gives a valid result in both cases: "  spam " is passed on as "spam" and "   "
            // as no reason.
            route->close(QVariantMap{{kReasonKey, trimmed.isEmpty() ? QVariant() : QVariant(trimmed)}});
        }
    });
    reason->field()->setFocus();

    const QVariant result = co_await showDialog(context, dialog);
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    const QVariant given = result.toMap().value(kReasonKey);
    // A ban without a reason is a filled outer optional around an empty one; the cancelled dialog
    // has returned above.
    co_return given.isValid() ? std::optional<QString>(given.toString()) : std::optional<QString>();
}

namespace detail {

RoleRadioRow::RoleRadioRow(const QString& label, const QString& subtitle, bool marked, QWidget* parent)
    : Pressable(QAccessible::RadioButton, parent), _label(label), _subtitle(subtitle), _marked(marked)
{
    setAccessibleName(label);
    setCheckable(true);
    setChecked(marked);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // sizeHint() chooses between 36 and 48 px by _subtitle, which the initialiser list has already
    // set.
    setFixedHeight(sizeHint().height());
}

QSize RoleRadioRow::sizeHint() const { return QSize(240, _subtitle.isEmpty() ? 36 : 48); }

void RoleRadioRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? c.pressedOverlay : c.hoverOverlay);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QRectF radio(8, (height() - 18) / 2.0, 18, 18);
    // Goes by _marked and not by isChecked(), so the glyph keeps showing the member's present role
    // even if a click changes the button's checked state.
    Icons::paint(p, radio, _marked ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                 _marked ? c.accent : c.textMuted);
    const QFont title = AppTypography::font(TextStyle::bodyMedium);
    const QFont small = AppTypography::font(TextStyle::bodySmall);
    const qreal left = radio.right() + 10;
    // The radio ends at 26 and the text starts at 36, so a row 240 px wide has 240 - 36 - 8 = 196
    // px for it; longer text is elided.
    const qreal width = this->width() - left - 8;
    const qreal titleHeight = QFontMetricsF(title).height();
    const qreal smallHeight = _subtitle.isEmpty() ? 0 : QFontMetricsF(small).height();
    // Title and subtitle are centred as one block. Without a subtitle smallHeight is 0 and the
    // title is centred alone.
    qreal y = (height() - titleHeight - smallHeight) / 2;
    p.setFont(title);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(title).elidedText(_label, Qt::ElideRight, width));
    if (!_subtitle.isEmpty()) {
        p.setFont(small);
        p.setPen(c.textMuted);
        p.drawText(QRectF(left, y + titleHeight, width, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(_subtitle, Qt::ElideRight, width));
    }
}

} // namespace detail

} // namespace ostrim
