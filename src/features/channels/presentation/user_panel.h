#pragma once

#include <QWidget>

#include <optional>

#include <QPointer>

#include "core/state/container.h"
#include "shared/models/user.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

class IconMenu;
class RouterLink;
class UserAvatar;

namespace detail {

class Pressable;
class TwoLines;

// The bottom bar of the channel pane: the signed-in user's avatar, name and status, the
// status menu (avatar or name) and the settings button.
class UserPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    explicit UserPanel(state::Container& container, QWidget* parent = nullptr);

    static QString _statusLabel(std::optional<UserStatus> status);
    static ColorSlot _statusLabelColor(std::optional<UserStatus> status);

    QString shownName() const;
    QString shownStatus() const;
    UserAvatar* avatar() const { return _avatar; }
    QWidget* settingsButton() const;
    // The open status menu, if any.
    IconMenu* statusMenu() const;
    void _showStatusPicker();
    void _statusMenuItem(UserStatus status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    RouterLink* _link;
    Pressable* _who;
    UserAvatar* _avatar;
    TwoLines* _texts;
    QWidget* _settings;
    QString _avatarUserId;
    QPointer<IconMenu> _menu;
    state::Watch _watch;
};

} // namespace detail
} // namespace ostrim
