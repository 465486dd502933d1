#include "features/channels/presentation/channel_dialogs.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/theme/icons.h"
#include "features/channels/channels_notifier.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/roving_focus.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/tween.h"
#include "shared/utils/shown_text.h"

namespace ostrim {

namespace {

constexpr int kDialogWidth = 560;

struct TypeChoice {
    ChannelType type;
    const char* glyph;
    const char* label;
};
const TypeChoice kTypes[] = {
    {ChannelType::text, "tag", "Text"},
    {ChannelType::voice, "volume_up", "Voice"},
    {ChannelType::game, "sports_esports", "Game"},
};

// Runs `request` with `action` busy; on success the dialog closes, on a failure it stays
// open with an error toast. Nothing happens once the dialog has gone.
QCoro::Task<> runInDialog(QPointer<AppDialog> dialog, QPointer<AppDialogAction> action, QCoro::Task<> request,
                          QString fallback)
{
    if (action) {
        action->setOptions({.primary = action->options().primary, .danger = action->options().danger, .busy = true});
    }
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!dialog) {
        co_return;
    }
    if (!failure) {
        detail::closeDialogOf(dialog);
        co_return;
    }
    if (action) {
        action->setOptions({.primary = action->options().primary, .danger = action->options().danger, .busy = false});
    }
    showToast(dialog, friendlyApiError(failure, fallback), {.kind = ToastKind::error});
}

AppDialog* open(QWidget* context, AppDialog* dialog)
{
    openDialog(context, dialog);
    return dialog;
}

} // namespace

AppDialog* showEditChannelDialog(QWidget* context, state::Container& container, const QString& serverId,
                                 const Channel& channel)
{
    auto* field = new detail::LabelledField(QStringLiteral("Channel name"), QString());
    field->field()->setText(channel.name);
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* save = new AppDialogAction(QStringLiteral("Save"), {}, {.primary = true});
    AppDialogOptions options;
    options.actions = {cancel, save};
    options.width = kDialogWidth;
    options.scrollable = true;
    options.onSubmit = pressing(save);
    auto* dialog = new AppDialog(QStringLiteral("Edit Channel"), field, options);
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });
    const QString channelId = channel.id;
    state::Container* c = &container;
    save->setOnPressed([self, field, save, c, serverId, channelId] {
        const QString name = field->text().trimmed();
        if (name.isEmpty() || save->options().busy) {
            return;
        }
        ChannelsNotifier& channels = c->read(channelsProvider(serverId));
        runInDialog(self, save, channels.renameChannel(channelId, name), QStringLiteral("Could not rename the channel."));
    });
    field->setFocus();
    return open(context, dialog);
}

AppDialog* showDeleteChannelDialog(QWidget* context, state::Container& container, const QString& serverId,
                                   const Channel& channel)
{
    auto* body = new detail::TextLabel(QStringLiteral("Are you sure you want to delete #") + isolated(channel.name)
                                           + QStringLiteral("? This cannot be undone."),
                                       TextStyle::bodyMedium);
    body->setWordWrap(true);
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* remove = new AppDialogAction(QStringLiteral("Delete"), {}, {.danger = true});
    AppDialogOptions options;
    options.actions = {cancel, remove};
    options.width = kDialogWidth;
    options.scrollable = true;
    auto* dialog = new AppDialog(QStringLiteral("Delete Channel"), body, options);
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });
    const QString channelId = channel.id;
    state::Container* c = &container;
    remove->setOnPressed([self, remove, c, serverId, channelId] {
        if (remove->options().busy) {
            return;
        }
        ChannelsNotifier& channels = c->read(channelsProvider(serverId));
        runInDialog(self, remove, channels.deleteChannel(channelId), QStringLiteral("Could not delete the channel."));
    });
    return open(context, dialog);
}

AppDialog* showCreateChannelDialog(QWidget* context, state::Container& container, const QString& serverId,
                                   const QString& categoryId)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto chosen = std::make_shared<ChannelType>(ChannelType::text);
    QList<detail::ChannelTypeOption*> options;
    for (const TypeChoice& t : kTypes) {
        auto* chip = new detail::ChannelTypeOption(QString::fromLatin1(t.glyph), QString::fromLatin1(t.label), body);
        chip->setProperty("ostrimType", int(t.type));
        options << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // One stop of the Tab chain; the arrows move between the choices.
    auto* roving = new detail::RovingFocus(body);
    roving->setItems({options.begin(), options.end()}, 0);
    column->addSpacing(16);
    auto* field = new detail::LabelledField(QStringLiteral("Channel name"), QString(), body);
    column->addWidget(field);
    auto choose = [options, chosen, field](ChannelType type) {
        *chosen = type;
        for (detail::ChannelTypeOption* o : options) {
            o->setSelected(o->property("ostrimType").toInt() == int(type));
        }
        field->setLeadingGlyph(type == ChannelType::voice ? QStringLiteral("volume_up") : QStringLiteral("tag"));
    };
    for (detail::ChannelTypeOption* o : options) {
        QObject::connect(o, &QAbstractButton::clicked, o,
                         [choose, type = ChannelType(o->property("ostrimType").toInt())] { choose(type); });
    }
    choose(ChannelType::text);

    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* create = new AppDialogAction(QStringLiteral("Create"), {}, {.primary = true});
    AppDialogOptions dialogOptions;
    dialogOptions.actions = {cancel, create};
    dialogOptions.width = kDialogWidth;
    dialogOptions.scrollable = true;
    dialogOptions.onSubmit = pressing(create);
    auto* dialog = new AppDialog(QStringLiteral("Create Channel"), body, dialogOptions);
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });
    state::Container* c = &container;
    create->setOnPressed([self, field, create, c, serverId, categoryId, chosen] {
        const QString name = field->text().trimmed();
        // Busy while the request runs: a second press would create a second channel.
        if (name.isEmpty() || create->options().busy) {
            return;
        }
        ChannelsNotifier& channels = c->read(channelsProvider(serverId));
        auto request = [](ChannelsNotifier& n, QString category, QString name, ChannelType type) -> QCoro::Task<> {
            co_await n.createChannel(category, name, type);
        };
        runInDialog(self, create, request(channels, categoryId, name, *chosen),
                    QStringLiteral("Could not create the channel."));
    });
    field->setFocus();
    return open(context, dialog);
}

namespace detail {

ChannelTypeOption::ChannelTypeOption(const QString& glyph, const QString& label, QWidget* parent)
    : Pressable(QAccessible::RadioButton, parent), _glyph(glyph), _label(label), _selection(new Tween(this, 0, 100))
{
    setCheckable(true);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChannelTypeOption::setSelected(bool selected)
{
    _selected = selected;
    setChecked(selected);
    _selection->animateTo(selected ? 1 : 0);
    update();
}

QSize ChannelTypeOption::sizeHint() const
{
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    const int text = int(std::ceil(QFontMetricsF(f).horizontalAdvance(_label)));
    return QSize(16 + 16 + 6 + text + 16, 8 + std::max(16, QFontMetrics(f).height()) + 8);
}

void ChannelTypeOption::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const qreal t = _selection->value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mix(c.border, c.accent, t), 1));
    p.setBrush(mix(c.surfaceRaised, c.accent, t));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QColor fg = mix(c.textSecondary, c.textPrimary, t);
    Icons::paint(p, QRectF(16, (height() - 16) / 2.0, 16, 16), _glyph, fg);
    p.setFont(AppTypography::font(TextStyle::bodyMedium));
    p.setPen(fg);
    p.drawText(QRectF(16 + 16 + 6, 0, width() - 38, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    // On the accent fill of the chosen one the theme's ring colour would vanish.
    if (t > 0.5) {
        paintFocusMark(p, QRectF(rect()).adjusted(2, 2, -2, -2), 4, c.onAccent);
    } else {
        paintFocusMark(p, QRectF(rect()), 6);
    }
}

} // namespace detail
} // namespace ostrim
