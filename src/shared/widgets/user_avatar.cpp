/*
 * Draws a user's picture or initials with an optional status dot. A new address clears the picture
 * and asks the shared loader; the loader's callback asks again and repaints. Painting picks
 * between picture and initials by whether the pixmap is null, so no separate loading or failure
 * state is kept. The geometry follows from the avatar size and the presence of a status, which is
 * why setting the status also resets the fixed size.
 */
#include "shared/widgets/user_avatar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>

#include "core/platform/image_loader.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/utils/identity.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr qreal kDotShare = 0.35;
// Initials are laid out at this size and scaled, so fractional sizes (15.2 px) hold.
constexpr int kLayoutPixelSize = 64;

QColor statusColorOf(UserStatus status, const HalvoColors& c)
{
    switch (status) {
    case UserStatus::online:
        return c.statusOnline;
    case UserStatus::idle:
        return c.statusIdle;
    case UserStatus::dnd:
        return c.statusDnd;
    case UserStatus::offline:
        break;
    }
    return c.statusOffline;
}

} // namespace

QColor statusDotColor(UserStatus status, const HalvoColors& colors) { return statusColorOf(status, colors); }

UserAvatar::UserAvatar(const QString& userId, const QString& name, std::optional<QString> avatarUrl, int size,
                       std::optional<UserStatus> status, QWidget* parent)
    : QWidget(parent), _userId(userId), _name(name), _avatarUrl(std::move(avatarUrl)), _size(size), _status(status)
{
    detail::repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setAccessibleName(name);
    load();
}

void UserAvatar::setName(const QString& name)
{
    _name = name;
    setAccessibleName(name);
    update();
}

void UserAvatar::setAvatarUrl(std::optional<QString> avatarUrl)
{
    if (avatarUrl == _avatarUrl) {
        return;
    }
    _avatarUrl = std::move(avatarUrl);
    load();
}

void UserAvatar::setStatus(std::optional<UserStatus> status)
{
    _status = status;
    setFixedSize(sizeHint());
    update();
}

QSize UserAvatar::sizeHint() const
{
    const int extra = _status ? int(kDotOverhang) : 0;
    return QSize(_size + extra, _size + extra);
}

QString UserAvatar::initials() const { return initialsOf(_name, 2); }

QColor UserAvatar::circleColor() const { return QColor::fromRgba(identityColor(_userId)); }

std::optional<QRectF> UserAvatar::statusDotRect() const
{
    if (!_status) {
        return std::nullopt;
    }
    // For size 40 the dot is 14 across and its far edge is at 42, so it covers 28 to 42 both ways
    // and ends at the edge of the 42 px widget.
    const qreal d = _size * kDotShare;
    const qreal edge = _size + kDotOverhang;
    return QRectF(edge - d, edge - d, d, d);
}

QColor UserAvatar::statusColor() const
{
    return _status ? statusColorOf(*_status, HalvoColorsContext::colors(this)) : QColor();
}

void UserAvatar::load()
{
    // Dropped first, so the previous address's picture is not shown while the new one loads or if
    // it cannot be fetched.
    _picture = QPixmap();
    update();
    takePicture();
}

void UserAvatar::takePicture()
{
    if (!_avatarUrl || !ImageLoader::shared().isFetchable(QUrl(*_avatarUrl))) {
        return;
    }
    PictureSpec spec;
    spec.url = QUrl(*_avatarUrl);
    spec.size = QSize(_size, _size);
    spec.devicePixelRatio = devicePixelRatioF();
    spec.circle = true;
    // Copied for the callback, which compares it with the address current when it runs.
    const QString requested = *_avatarUrl;
    _picture = ImageLoader::shared().picture(spec, this, [this, requested] {
        // A late answer for an address this avatar no longer shows is dropped.
        if (_avatarUrl == requested) {
            takePicture();
            update();
        }
    });
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Done before showsImage() is asked, so a null replacement falls back to the initials in this
    // same paint.
    if (!_picture.isNull() && !qFuzzyCompare(_picture.devicePixelRatio(), devicePixelRatioF())) {
        takePicture(); // moved to a screen of another pixel ratio
    }
    if (showsImage()) {
        p.drawPixmap(QRectF(0, 0, _size, _size), _picture, QRectF(_picture.rect()));
    } else {
        paintInitials(p);
    }
    if (const auto dot = statusDotRect()) {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        p.setPen(Qt::NoPen);
        // The background-coloured disc goes under the status disc, which is 2 px smaller on every
        // side; what remains visible is a rim that parts the dot from the picture.
        p.setBrush(c.background);
        p.drawEllipse(*dot);
        p.setBrush(statusColor());
        p.drawEllipse(dot->adjusted(kDotBorder, kDotBorder, -kDotBorder, -kDotBorder));
    }
}

void UserAvatar::paintInitials(QPainter& p)
{
    const QRectF circle(0, 0, _size, _size);
    p.setPen(Qt::NoPen);
    p.setBrush(circleColor());
    p.drawEllipse(circle);

    QFont f = AppTypography::font(TextStyle::labelLarge);
    f.setPixelSize(kLayoutPixelSize);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF fm(f);
    const QString text = initials();
    // Size 40 wants 15.2 px text, so the 64 px layout is scaled by 15.2 / 64 = 0.2375.
    const qreal scale = initialsPixelSize() / kLayoutPixelSize;
    p.save();
    p.translate(circle.center());
    p.scale(scale, scale);
    p.setFont(f);
    p.setPen(Qt::white);
    // The origin is the circle's centre and drawText takes a baseline: ascent 60 and descent 16
    // put it 22 below, so the text spans -38 to 38.
    p.drawText(QPointF(-fm.horizontalAdvance(text) / 2, (fm.ascent() - fm.descent()) / 2), text);
    p.restore();
}

} // namespace ostrim
