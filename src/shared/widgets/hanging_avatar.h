#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "shared/models/user.h"

namespace ostrim::detail {

// The profile card's avatar in a ring of the card's colour, hanging over the banner's edge,
// with the presence dot at its lower right while a presence is known.
class HangingAvatar : public QWidget {
public:
    static constexpr int kAvatar = 60;
    static constexpr int kRing = 3;
    static constexpr int kBox = kAvatar + 2 * kRing;

    HangingAvatar(const QString& userId, const QString& displayName, const std::optional<QString>& avatarUrl,
                  std::optional<UserStatus> status, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<UserStatus> _status;
    QWidget* _dot = nullptr;
};

} // namespace ostrim::detail
