#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include "shared/models/user.h"
#include "shared/models/user_profile.h"
#include "shared/utils/date_time.h"

class QVBoxLayout;

namespace ostrim {

// Everything the profile card shows, in any state of its load.
struct ProfileCardFields {
    QString userId;
    QString displayName;
    std::optional<QString> username; // none hides the handle; never empty
    std::optional<QString> avatarUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> bio;
    std::optional<UserStatus> status;
    std::optional<QString> statusText;
    bool bot = false;
    std::optional<qint64> mutualServers; // none until a profile is loaded
    QList<MutualServerInfo> mutualServerList;
    std::optional<DateTime> createdAt;
    std::optional<QString> roleName;
    std::optional<QColor> roleColor;
    bool isSelf = false;
    bool loading = false;
    std::optional<QString> error;
    // Which actions the card offers.
    bool canMessage = false;
    bool canAddFriend = false;
};

struct ProfileCardActions {
    std::function<void()> onRetry;
    std::function<void()> onMessage;
    std::function<void()> onAddFriend;
    // Given the "More" button, where the menu is anchored.
    std::function<void(QWidget*)> onMore;
};

// "Since Mar 2024": the membership pill's text, in local time.
QString memberSinceText(const DateTime& createdAt);

namespace detail {

class MutualServerTile;

// The card itself: banner, hanging avatar with its presence dot, the action buttons, the
// name and handle, then the skeleton, the error with "Try again", or the pills, about text,
// mutual servers and message bar. It keeps no state: the loader builds a new one for every
// change of what it shows.
class UserProfileCardContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kBannerHeight = 76;
    static constexpr int kMaxTiles = 8;

    UserProfileCardContent(ProfileCardFields fields, ProfileCardActions actions, QWidget* parent = nullptr);

    const ProfileCardFields& fields() const { return _fields; }
    // The parts a test looks at; nullptr when the card does not show them.
    QWidget* addFriendButton() const { return _addFriend; }
    QWidget* moreButton() const { return _more; }
    QWidget* messageRow() const { return _message; }
    QWidget* retryButton() const { return _retry; }
    // The texts of the mutual-server tiles, in order ("HQ", "+2"), and their tooltips.
    QStringList tileLabels() const;
    QStringList tileToolTips() const;
    // Every line of text the card shows, top to bottom.
    QStringList shownTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    void addLoaded(QVBoxLayout* column);
    QWidget* mutualTiles();

    ProfileCardFields _fields;
    ProfileCardActions _actions;
    QWidget* _addFriend = nullptr;
    QWidget* _more = nullptr;
    QWidget* _message = nullptr;
    QWidget* _retry = nullptr;
    QList<MutualServerTile*> _tiles;
};

} // namespace detail

} // namespace ostrim
