/*
 * Draws two blocks of the settings page from app state: the blocked users, each with an unblock
 * button, and one checkbox per server that mutes it. Both panels work alike: the constructor makes
 * an empty layout, starts a watch and draws once, and a change in the watched state calls
 * redraw(), which retires the old content widget and builds a new one. Clicks change the provider
 * or the stored preference and leave the display to that redraw. The rows are therefore
 * short-lived, and whatever must outlast them sits in the panel's own fields.
 */
#include "features/settings/presentation/settings_panels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <set>

#include "core/network/friendly_error.h"
#include "core/settings/prefs_controller.h"
#include "features/friends/friends_notifier.h"
#include "features/servers/servers_notifier.h"
#include "shared/widgets/settings_views.h"
#include "shared/widgets/desktop_checkbox.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/user_avatar.h"
#include "shared/widgets/widget_swap.h"

namespace ostrim {

namespace {

// A line of text in a box drawn like a group's card.
class PanelMessage : public QWidget {
public:
    // The card is a bare widget that supplies the text padding and, through its geometry, the
    // frame that paintEvent() draws behind it. The 24 px below it are outside the frame, as a gap
    // to whatever follows.
    PanelMessage(const QString& text, bool isError)
    {
        setObjectName(QStringLiteral("panelMessage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 24);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("panelMessageCard"));
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(16, 14, 16, 14);
        auto* label = new detail::TextLabel(text, TextStyle::bodyMedium, isError ? &HalvoColors::danger : &HalvoColors::textSecondary);
        label->setObjectName(QStringLiteral("panelMessageText"));
        label->setWordWrap(true);
        inner->addWidget(label);
        layout->addWidget(card);
        _card = card;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        // The half-pixel inset puts the 1 px pen on whole pixels: a card 300 wide at x 0 gets its
        // edges at 0.5 and 299.5, so the line fills the first and last pixel column.
        p.drawRoundedRect(QRectF(_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QWidget* _card;
};

// Lays the parts out left to right in a line at least 48 px high. The part at index stretchAt
// takes the spare width, which pushes the parts after it to the right edge; the line becomes the
// parent of them all.
QWidget* plainLine(QList<QWidget*> parts, int stretchAt)
{
    auto* line = new QWidget;
    line->setMinimumHeight(48);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 8, 14, 8);
    layout->setSpacing(12);
    for (int i = 0; i < parts.size(); ++i) {
        layout->addWidget(parts.at(i), i == stretchAt ? 1 : 0);
    }
    return line;
}

} // namespace

BlockedUsersPanel::BlockedUsersPanel(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("blockedUsersPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _watch = _container.watch(blockedUsersProvider.ref(), [this] { redraw(); });
    redraw();
}

void BlockedUsersPanel::redraw()
{
    detail::retireWidget(_content);
    const auto& st = _container.read(blockedUsersProvider.ref()).state();
    // The order of the tests matters. An error wins over a held value, and "Loading…" needs the
    // value to be absent, so a reload keeps the present list on screen instead of flashing the
    // message.
    if (st.hasError()) {
        _content = new PanelMessage(friendlyApiError(st.errorPtr(), QStringLiteral("Could not load your blocked list.")), true);
    } else if (st.isLoading() && !st.hasValue()) {
        _content = new PanelMessage(QStringLiteral("Loading…"), false);
    } else if (st.value().isEmpty()) {
        _content = new PanelMessage(QStringLiteral("You have not blocked anyone. Blocking someone from their profile stops their "
                                                   "messages and hides your activity from them."),
                                    false);
    } else {
        QList<QWidget*> lines;
        for (const FriendInfo& user : st.value()) {
            auto* names = new QWidget;
            auto* column = new QVBoxLayout(names);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(new detail::TextLabel(user.name(), TextStyle::bodyMedium));
            column->addWidget(new detail::TextLabel(QStringLiteral("@") + user.username, TextStyle::bodySmall, &HalvoColors::textSecondary));
            auto* button = new detail::KitButton(QStringLiteral("Unblock"), detail::ButtonKind::text);
            button->setObjectName(QStringLiteral("unblock:") + user.userId);
            // The button is new on each redraw, so its disabled state has to come from _running
            // and not from the button that was clicked.
            button->setEnabled(!_running.contains(user.userId));
            connect(button, &QAbstractButton::clicked, this, [this, id = user.userId] { unblock(id); });
            lines << plainLine({new UserAvatar(user.userId, user.name(), user.avatarUrl, 24), names, button}, 1);
        }
        _content = new SettingsGroup(QStringLiteral("Blocked — ") + QString::number(lines.size()), lines);
    }
    _layout->addWidget(_content);
}

// The id is taken by value because the coroutine outlives the click: its own redraw() retires the
// button whose handler holds the original.
QCoro::Task<> BlockedUsersPanel::unblock(QString userId)
{
    if (_running.contains(userId)) {
        co_return;
    }
    QPointer<BlockedUsersPanel> self(this);
    // Recorded before the redraw, which reads _running to disable this user's button. Other users'
    // buttons stay usable, so several requests can run side by side.
    _running.insert(userId);
    redraw();
    try {
        co_await _container.read(blockedUsersProvider.ref()).unblock(userId);
    } catch (...) {
        if (self) {
            showToast(this, friendlyApiError(std::current_exception(), QStringLiteral("Could not unblock them.")),
                      {std::chrono::seconds(4), ToastKind::error});
        }
    }
    // The panel may be gone once the request ends, hence the check before any member is touched.
    // Success and failure both come through here, so after an error the button can be pressed
    // again.
    if (self) {
        _running.remove(userId);
        redraw();
    }
}

MutedServersPanel::MutedServersPanel(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("mutedServersPanel"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _servers = _container.watch(serversProvider.ref(), [this] { redraw(); });
    redraw();
}

QStringList MutedServersPanel::toggled(const QStringList& stored, const QString& serverId, bool muted)
{
    // The set does both the sorting and the removal of repeats. Stored [b, a, b] with c muted
    // gives [a, b, c]; with b unmuted it gives [a]. Muting an id already present, or unmuting one
    // that is absent, changes nothing else.
    std::set<QString> ids(stored.cbegin(), stored.cend());
    if (muted) {
        ids.insert(serverId);
    } else {
        ids.erase(serverId);
    }
    return QStringList(ids.cbegin(), ids.cend());
}

void MutedServersPanel::redraw()
{
    detail::retireWidget(_content);
    // Reads the stored ids and renews the watch in _muted, so a change of the preference leads
    // back here just as a change of the servers does.
    const QStringList muted = PrefsRef(_container).pref(Prefs::mutedServers, _muted, [this] { redraw(); });
    const auto& st = _container.read(serversProvider.ref()).state();
    // Without a loaded, non-empty server list the whole panel hides, errors included; the last
    // line of this method shows it again once there are servers.
    if (!st.isData() || st.value().isEmpty()) {
        setVisible(false);
        return;
    }
    QList<QWidget*> lines;
    for (const Server& server : st.value()) {
        const bool isMuted = muted.contains(server.id);
        auto* box = new DesktopCheckbox(isMuted, [this, id = server.id](bool on) {
            PrefsController& prefs = _container.read(prefsProvider.ref());
            try {
                // The list is read again at the click instead of using the one captured at drawing
                // time, so changes made since then are kept. Ids of servers that are not listed
                // here survive as well.
                prefs.set(Prefs::mutedServers, toggled(prefs.get(Prefs::mutedServers), id, on));
            } catch (const std::exception&) {
                // The box keeps showing the stored value.
            }
        }, server.name);
        box->setObjectName(QStringLiteral("mute:") + server.id);
        QList<QWidget*> parts{box};
        if (isMuted) {
            parts << new detail::TextLabel(QStringLiteral("Muted"), TextStyle::labelSmall, &HalvoColors::textMuted);
        }
        lines << plainLine(parts, 0);
    }
    std::function<void()> restore;
    // The test is on the stored list, not on the rows: an id whose server is no longer listed
    // still counts, and can be cleared by the reset.
    if (!muted.isEmpty()) {
        restore = [this] { PrefsRef(_container).resetPref(Prefs::mutedServers); };
    }
    _content = new SettingsGroup(QStringLiteral("Muted servers"), lines, restore);
    _layout->addWidget(_content);
    setVisible(true);
}

} // namespace ostrim
