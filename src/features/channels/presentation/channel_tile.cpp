#include "features/channels/presentation/channel_tile.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/router/locations.h"
#include "core/router/router_lookup.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/channels/presentation/channel_dialogs.h"
#include "shared/widgets/icon_menu.h"
#include "features/notifications/notifications_notifier.h"
#include "features/voice/voice_channel_users.h"
#include "features/voice/voice_levels.h"
#include "shared/utils/identity.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim {

namespace detail {

namespace {

constexpr int kRowHeight = 32;
constexpr int kOuterX = 8;
constexpr int kInnerX = 8;
constexpr int kGlyph = 18;
constexpr int kBackgroundMs = 80;
constexpr int kSpeakingMs = 150;
constexpr int kOccupantLeft = 40;

QFont styled(TextStyle style, int weight, int pixelSize = 0)
{
    QFont f = AppTypography::font(style);
    f.setWeight(QFont::Weight(weight));
    if (pixelSize) {
        f.setPixelSize(pixelSize);
    }
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

QString occupantName(const QJsonObject& user)
{
    for (const char* key : {"display_name", "username"}) {
        const QJsonValue v = user.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty()) {
            return v.toString();
        }
    }
    return QStringLiteral("?");
}

} // namespace

// ---- occupant row ----

OccupantRow::OccupantRow(state::Container& container, const QJsonObject& user, QWidget* parent)
    : QWidget(parent), _container(container), _size(new Tween(this, 20, kSpeakingMs))
{
    repaintOnThemeChange(this);
    setUser(user);
}

void OccupantRow::setUser(const QJsonObject& user)
{
    const bool newId = user.value(QStringLiteral("user_id")) != _user.value(QStringLiteral("user_id")) || _user.isEmpty();
    _user = user;
    _name = occupantName(user);
    setAccessibleName(_name);
    if (newId) {
        watchSpeaking();
    }
    update();
}

void OccupantRow::watchSpeaking()
{
    const QString id = _user.value(QStringLiteral("user_id")).toString();
    auto select = [id](state::StateHolder<QSet<QString>>& h) { return h.value().contains(id); };
    _speakers = _container.watchSelect(activeSpeakersProvider.ref(), select,
                                       std::function<void(const bool&)>([this](const bool& speaking) {
                                           _speaking = speaking;
                                           _size->animateTo(speaking ? 22 : 20);
                                           update();
                                       }));
    _speaking = select(_container.read(activeSpeakersProvider.ref()));
    _size->jumpTo(_speaking ? 22 : 20);
}

QString OccupantRow::initial() const { return initialsOf(_name); }

bool OccupantRow::showsMuted() const { return _user.value(QStringLiteral("muted")) == QJsonValue(true); }

QSize OccupantRow::sizeHint() const { return QSize(200, 24); }

void OccupantRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = _size->value();
    const QPointF centre(kOccupantLeft + 11, height() / 2.0);
    QRectF circle(0, 0, d, d);
    circle.moveCenter(centre);
    if (_speaking) {
        // The glow: rings fading out around the avatar.
        for (int i = 5; i >= 1; --i) {
            QColor glow = c.statusOnline;
            glow.setAlphaF(0.5 * (1.0 - i / 6.0) / 2);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(circle.adjusted(-1 - i, -1 - i, 1 + i, 1 + i));
        }
    }
    QColor ring = c.border;
    if (showsMuted()) {
        ring = withAlphaScaled(c.danger, 0.6);
    } else if (_speaking) {
        ring = c.statusOnline;
    }
    const qreal ringWidth = _speaking ? 2 : 1.5;
    p.setPen(QPen(ring, ringWidth));
    p.setBrush(c.surfaceHigh);
    p.drawEllipse(circle.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
    p.setFont(styled(TextStyle::labelSmall, 600, 9));
    p.setPen(c.textPrimary);
    p.drawText(circle, Qt::AlignCenter, initial());

    const QFont nameFont = styled(TextStyle::bodySmall, 400, 12);
    const QFontMetricsF fm(nameFont);
    const qreal left = kOccupantLeft + 22 + 6;
    const qreal mic = showsMuted() ? 12 + 4 : 0;
    const qreal room = width() - 8 - left - mic;
    const QString name = fm.elidedText(_name, Qt::ElideRight, room);
    p.setFont(nameFont);
    p.setPen(c.textSecondary);
    p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (showsMuted()) {
        Icons::paint(p, QRectF(left + fm.horizontalAdvance(name) + 4, (height() - 12) / 2.0, 12, 12),
                     QStringLiteral("mic_off"), c.textMuted);
    }
}

// ---- tile row ----

class TileRow : public QWidget {
public:
    explicit TileRow(ChannelTile* tile)
        : QWidget(tile), _tile(tile), _background(new Tween(this, 0, kBackgroundMs)),
          _hover(new PointerHover(this, [this] { refresh(); }))
    {
        repaintOnThemeChange(this);
        setFixedHeight(kRowHeight + 2);
        setCursor(Qt::PointingHandCursor);
    }
    bool hovered() const { return _hover->hovered(); }
    void refresh() { _background->animateTo(_tile->isSelected() ? 1 : hovered() ? 0.5 : 0); update(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _tile->open();
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override { _tile->openContextMenu(event->globalPos()); }

    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kOuterX, 1, -kOuterX, -1);
        const QColor fill = withAlphaScaled(c.surfaceHigh, _background->value());
        if (_background->value() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, 6, 6);
        }
        if (KeyboardList::showsFocusMark(_tile)) {
            paintFocusMark(p, box, 6, focusMarkColor(c, fill, c.surface));
        }
        const bool selected = _tile->isSelected();
        const int unread = _tile->unreadCount();
        const QRectF content = box.adjusted(kInnerX, 0, -kInnerX, 0);
        Icons::paint(p, QRectF(content.left(), content.center().y() - kGlyph / 2.0, kGlyph, kGlyph), _tile->glyph(),
                     selected ? c.textPrimary : c.textSecondary);
        qreal right = content.right();
        const QString badge = _tile->badgeText();
        if (!badge.isEmpty()) {
            const QFont f = styled(TextStyle::labelSmall, 700, 11);
            const qreal w = QFontMetricsF(f).horizontalAdvance(badge) + 12;
            const qreal h = QFontMetricsF(f).height() + 4;
            const QRectF pill(right - w, content.center().y() - h / 2, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(c.accent);
            p.drawRoundedRect(pill, 10, 10);
            p.setFont(f);
            p.setPen(c.onAccent);
            p.drawText(pill, Qt::AlignCenter, badge);
            right = pill.left() - 6;
        }
        if (_tile->channel().type == ChannelType::voice && _tile->occupantCount() > 0) {
            const QFont f = styled(TextStyle::bodySmall, 600, 12);
            const QString count = QString::number(_tile->occupantCount());
            const qreal w = QFontMetricsF(f).horizontalAdvance(count);
            p.setFont(f);
            p.setPen(c.statusOnline);
            p.drawText(QRectF(right - w, content.top(), w, content.height()), Qt::AlignRight | Qt::AlignVCenter, count);
            right -= w + 6;
        }
        const qreal left = content.left() + kGlyph + 6;
        const QFont nameFont = styled(TextStyle::bodyMedium, unread >= 1 ? 700 : 400);
        p.setFont(nameFont);
        p.setPen(selected || unread > 0 ? c.textPrimary : c.textSecondary);
        const QString name = QFontMetricsF(nameFont).elidedText(_tile->shownName(), Qt::ElideRight, right - left);
        _nameElided = name != _tile->shownName();
        p.drawText(QRectF(left, content.top(), right - left, content.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    bool event(QEvent* event) override
    {
        return answerElidedToolTip(this, event, _tile->shownName(), _nameElided) || QWidget::event(event);
    }

private:
    ChannelTile* _tile;
    Tween* _background;
    // Lets go when the tile's menu, the server menu or a dialog takes the pointer.
    PointerHover* _hover;
    // Whether the name was last drawn cut short.
    bool _nameElided = false;
};

// ---- tile ----

ChannelTile::ChannelTile(state::Container& container, RouterLink* link, QString serverId, Channel channel, bool branch,
                         QWidget* parent)
    : QWidget(parent), _container(container), _link(link), _serverId(std::move(serverId)), _channel(std::move(channel)),
      _branch(branch)
{
    KeyboardList::markRow(this, {.role = QAccessible::ListItem,
                                 .activate = [this] { open(); },
                                 .menu = [this] { openContextMenu(_row->mapToGlobal(_row->rect().center())); },
                                 .selected = [this] { return _selected; }});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _row = new TileRow(this);
    column->addWidget(_row);
    _occupantLayout = new QVBoxLayout;
    _occupantLayout->setContentsMargins(0, 0, 0, 0);
    _occupantLayout->setSpacing(0);
    column->addLayout(_occupantLayout);
    if (_link) {
        connect(_link, &RouterLink::locationChanged, this, &ChannelTile::refreshSelection);
    }
    refreshName();
    refreshSelection();
}

void ChannelTile::refreshName()
{
    // The badge is heard with the name; a voice channel shows none. A channel that is not for
    // text says what it is, as its glyph shows it.
    QString name = _channel.name;
    switch (_channel.type) {
    case ChannelType::voice: name += QStringLiteral(", voice channel"); break;
    case ChannelType::announcement: name += QStringLiteral(", announcement channel"); break;
    case ChannelType::forum: name += QStringLiteral(", forum"); break;
    case ChannelType::game: name += QStringLiteral(", game channel"); break;
    default: break;
    }
    setAccessibleName(nameWithUnread(name, _channel.type == ChannelType::voice ? 0 : unreadCount()));
}

QWidget* ChannelTile::row() const { return _row; }

bool ChannelTile::isHovered() const { return _row->hovered(); }

void ChannelTile::setChannel(const Channel& channel, bool branch)
{
    const bool rewire = channel.id != _channel.id || channel.type != _channel.type;
    _channel = channel;
    _branch = branch;
    refreshName();
    if (rewire) {
        rewatch();
    }
    _row->update();
}

QString ChannelTile::shownName() const { return _branch ? branchLabel(_channel.name) : _channel.name; }

QString ChannelTile::badgeText() const
{
    const int n = unreadCount();
    if (n <= 0 || _channel.type == ChannelType::voice) {
        return {};
    }
    return n >= 100 ? QStringLiteral("99+") : QString::number(n);
}

void ChannelTile::refreshSelection()
{
    const std::optional<QString> location = channelLocation(_channel.id);
    const bool selected = _link && location && _link->location() == *location;
    if (selected != _selected || (!_unreadWatch.isActive() && !selected)) {
        const bool changed = selected != _selected;
        _selected = selected;
        rewatch();
        if (changed) {
            KeyboardList::rowChanged(this);
        }
    }
    _row->refresh();
}

void ChannelTile::open()
{
    if (const auto location = channelLocation(_channel.id); location && _link) {
        _link->open(*location);
    }
}

void ChannelTile::rewatch()
{
    // The selected tile shows no count and so follows none.
    if (_selected) {
        _unreadWatch.reset();
        _unread = 0;
    } else {
        const QString id = _channel.id;
        auto select = [id](NotificationsNotifier& n) { return n.value().unreadChannelCounts.value(id, 0); };
        _unreadWatch = _container.watchSelect(notificationsProvider.ref(), select,
                                              std::function<void(const int&)>([this](const int& count) {
                                                  _unread = count;
                                                  refreshName();
                                                  _row->update();
                                              }));
        _unread = select(_container.read(notificationsProvider.ref()));
    }
    refreshName();
    if (_channel.type == ChannelType::voice) {
        if (!_usersWatch.isActive() || _usersWatch.holder() != &_container.read(voiceChannelUsersProvider(_channel.id))) {
            _usersWatch = _container.watch(voiceChannelUsersProvider(_channel.id), [this] { refreshOccupants(); });
        }
    } else {
        _usersWatch.reset();
    }
    refreshOccupants();
}

void ChannelTile::refreshOccupants()
{
    _occupants = _usersWatch.isActive() ? _container.read(voiceChannelUsersProvider(_channel.id)).value()
                                        : QList<QJsonObject>{};
    QStringList order;
    for (const QJsonObject& user : _occupants) {
        const QString id = user.value(QStringLiteral("user_id")).toString();
        order << id;
        if (OccupantRow* existing = _occupantRows.value(id)) {
            existing->setUser(user);
        } else {
            _occupantRows.insert(id, new OccupantRow(_container, user, this));
        }
    }
    for (auto it = _occupantRows.begin(); it != _occupantRows.end();) {
        if (!order.contains(it.key())) {
            delete it.value().data();
            it = _occupantRows.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& id : order) {
        _occupantLayout->removeWidget(_occupantRows.value(id));
    }
    for (const QString& id : order) {
        _occupantLayout->addWidget(_occupantRows.value(id));
    }
    _row->update();
}

QList<OccupantRow*> ChannelTile::occupantRows() const
{
    QList<OccupantRow*> rows;
    for (int i = 0; i < _occupantLayout->count(); ++i) {
        if (auto* row = qobject_cast<OccupantRow*>(_occupantLayout->itemAt(i)->widget())) {
            rows << row;
        }
    }
    return rows;
}

void ChannelTile::openContextMenu(QPoint globalPos)
{
    QPointer<ChannelTile> self(this);
    const QList<IconMenu::Entry> entries{
        {QStringLiteral("edit"), &HalvoColors::textSecondary, QStringLiteral("Edit Channel"), nullptr, QStringLiteral("edit")},
        {QStringLiteral("delete_outline"), &HalvoColors::danger, QStringLiteral("Delete Channel"), &HalvoColors::danger,
         QStringLiteral("delete")},
    };
    auto* menu = new IconMenu(entries, {&HalvoColors::surfaceRaised, 36, 16, 8}, [self](const QVariant& value) {
        if (!self) {
            return;
        }
        if (value == QStringLiteral("edit")) {
            showEditChannelDialog(self, self->_container, self->_serverId, self->_channel);
        } else if (value == QStringLiteral("delete")) {
            showDeleteChannelDialog(self, self->_container, self->_serverId, self->_channel);
        }
    }, this);
    menu->popupInside(this, globalPos);
}

} // namespace detail
} // namespace ostrim
