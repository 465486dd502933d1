#include "features/channels/presentation/channel_list_panel.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/router/router_lookup.h"
#include "core/theme/app_typography.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channels_notifier.h"
#include "features/channels/presentation/category_section.h"
#include "shared/widgets/lazy_list.h"
#include "shared/widgets/lazy_list_pane.h"
#include "features/channels/presentation/server_header.h"
#include "features/channels/presentation/user_panel.h"
#include "features/channels/presentation/voice_status_bar.h"
#include "features/notifications/notifications_notifier.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
// Until a section has been built once: its header and one row per channel.
constexpr int kHeaderEstimate = 36;
constexpr int kTileEstimate = 34;
} // namespace

ChannelListPanel::ChannelListPanel(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId)), _link(new RouterLink(this))
{
    detail::repaintOnThemeChange(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new detail::ServerHeader(_container, _serverId, this);
    column->addWidget(_header);
    column->addWidget(new detail::Divider(Qt::Horizontal, this));

    _area = new LazyListPane(this);
    _list = _area->list();
    _spinner = _area->spinner();
    _list->setPadding(8, 8);
    new KeyboardList(_list);
    column->addWidget(_area, 1);

    _voiceBar = new detail::VoiceStatusBar(_container, this);
    column->addWidget(_voiceBar);
    _userPanel = new detail::UserPanel(_container, this);
    column->addWidget(_userPanel);

    _channelsWatch = _container.watch(channelsProvider(_serverId), [this] { refresh(); });
    refresh();
}

QWidget* ChannelListPanel::shownArea() const { return _area->currentWidget(); }

QList<detail::CategorySection*> ChannelListPanel::builtSections() const
{
    QList<detail::CategorySection*> sections;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto* s = qobject_cast<detail::CategorySection*>(_list->widgetAt(i))) {
            sections << s;
        }
    }
    return sections;
}

void ChannelListPanel::refresh()
{
    const state::AsyncValue<QList<ChannelCategory>>& st = _container.read(channelsProvider(_serverId)).state();
    // While the list refreshes (a channel was created) the previous one stays.
    if (!_area->follow(st, [this] { _container.read(channelsProvider(_serverId)).reload(); })) {
        return;
    }
    const QList<ChannelCategory> categories = st.value();
    LazyList::Items items;
    for (const ChannelCategory& category : categories) {
        items.keys << category.id;
    }
    items.build = [this, categories](int i) -> QWidget* {
        return new detail::CategorySection(_container, _link, _serverId, categories.at(i));
    };
    items.update = [categories](QWidget* w, int i) {
        static_cast<detail::CategorySection*>(w)->setCategory(categories.at(i));
    };
    items.estimate = [categories](int i) { return kHeaderEstimate + kTileEstimate * int(categories.at(i).channels.size()); };
    _list->setItems(std::move(items));
    _area->showList();
    recordAfterFrame(categories);
}

void ChannelListPanel::recordAfterFrame(const QList<ChannelCategory>& categories)
{
    // One pass over the list: every channel for the cache, and the counts above 0.
    QList<Channel> channels;
    QMap<QString, int> unread;
    for (const ChannelCategory& category : categories) {
        for (const Channel& channel : category.channels) {
            channels << channel;
            if (channel.unreadCount > 0) {
                unread.insert(channel.id, int(channel.unreadCount));
            }
        }
    }
    QPointer<ChannelListPanel> self(this);
    QTimer::singleShot(0, this, [self, channels, unread] {
        if (!self) {
            return;
        }
        // Both holders publish only when this changes them, so the pane's own redraw
        // cannot feed back into another round.
        auto& cache = self->_container.read(channelCacheProvider.ref());
        cache.set(cache.value().merged(channels));
        self->_container.read(notificationsProvider.ref()).setServerChannelUnreads(unread, self->_serverId);
        Q_EMIT self->listRecorded();
    });
}

void ChannelListPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed in a page now: tiles follow that page's router.
    _link->router();
    Q_EMIT _link->locationChanged();
}

void ChannelListPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).surface);
}

} // namespace ostrim
