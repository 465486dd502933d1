#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

#include "shared/models/user.h"

namespace ostrim {

struct HalvoColors;

// A user's round picture: the image at `avatarUrl` (http or https, through the shared
// image loader and its cache), or while it loads and when it fails, the initials of
// `name` on the identity colour of `userId`. With a `status`, a presence dot 0.35 x size
// across sits at the lower right, reaching 2 px beyond the circle; the widget is that much
// larger so the dot is not cut.
class UserAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDotOverhang = 2;
    static constexpr qreal kDotBorder = 2;

    UserAvatar(const QString& userId, const QString& name, std::optional<QString> avatarUrl, int size,
               std::optional<UserStatus> status = std::nullopt, QWidget* parent = nullptr);

    void setName(const QString& name);
    void setAvatarUrl(std::optional<QString> avatarUrl);
    const std::optional<QString>& avatarUrl() const { return _avatarUrl; }
    void setStatus(std::optional<UserStatus> status);

    int avatarSize() const { return _size; }
    bool showsImage() const { return !_picture.isNull(); }
    QString initials() const;
    QColor circleColor() const;
    qreal initialsPixelSize() const { return _size * 0.38; }
    // Where the presence dot is drawn (its border included), none without a status.
    std::optional<QRectF> statusDotRect() const;
    QColor statusColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();
    // Takes the picture from the loader when it is ready, else asks for it.
    void takePicture();
    void paintInitials(QPainter& p);

    QString _userId;
    QString _name;
    std::optional<QString> _avatarUrl;
    int _size;
    std::optional<UserStatus> _status;
    QPixmap _picture; // cut to the circle, at the pixel ratio it was asked for
};

// The colour of a presence dot.
QColor statusDotColor(UserStatus status, const HalvoColors& colors);

} // namespace ostrim
