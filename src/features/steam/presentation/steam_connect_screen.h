#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/steam/steam_link.h"

class QHBoxLayout;
class QLineEdit;

namespace ostrim {

class AppDialog;
class UserAvatar;

namespace detail {
class KitButton;
class TextLabel;
}

// The body of the "Steam" dialog: links the signed-in user's Steam account through a
// browser sign-in (noticed by polling) or a pasted profile link or SteamID64, and shows
// the linked account with "Unlink".
class SteamConnectScreen : public QWidget {
    Q_OBJECT
public:
    explicit SteamConnectScreen(state::Container& container, SteamLinkFlow::Options options = {}, QWidget* parent = nullptr);

    SteamLinkFlow& flow() const { return *_flow; }
    QLineEdit* profileField() const { return _profileField; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void copySignInLink();

    state::Container& _container;
    SteamLinkFlow* _flow;
    bool _followsRoute = false;

    QWidget* _spinner;
    QWidget* _linkView;
    QWidget* _linkedView;
    detail::KitButton* _signInButton;
    detail::TextLabel* _waitingHint;
    QWidget* _browserFailedBlock;
    detail::TextLabel* _pollError;
    QWidget* _timedOutBlock;
    QLineEdit* _profileField;
    detail::TextLabel* _linkError;
    detail::KitButton* _linkButton;
    QHBoxLayout* _accountRow;
    UserAvatar* _avatar;
    QString _avatarId = QStringLiteral("steam");
    detail::TextLabel* _linkedAs;
    detail::KitButton* _viewProfile;
    detail::TextLabel* _linkedError;
    detail::KitButton* _unlinkButton;
};

// The "Steam" dialog frame around a fresh screen (tests and the gallery open it themselves).
AppDialog* makeSteamConnectDialog(state::Container& container, SteamLinkFlow::Options options = {});
// Opens it over the window of `context`; completes when it closes.
QCoro::Task<> showSteamConnectDialog(QWidget* context, state::Container& container);

} // namespace ostrim
