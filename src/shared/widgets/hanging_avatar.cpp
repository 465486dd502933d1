#include "shared/widgets/hanging_avatar.h"

#include <QPainter>
#include <QRectF>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim::detail {

namespace {

constexpr int kDot = 15;
constexpr int kDotBox = kDot + 2 * HangingAvatar::kRing;

// The ring around the avatar and around its dot: a disc of the card's colour under each,
// which sets it off from what it overlaps.
void paintRing(QPainter& p, const QWidget* w)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoColorsContext::colors(w).surface);
    p.drawEllipse(w->rect());
}

// The presence dot in a ring of the card's colour.
class PresenceDot : public QWidget {
public:
    PresenceDot(UserStatus status, QWidget* parent) : QWidget(parent), _status(status)
    {
        repaintOnThemeChange(this);
        setFixedSize(kDotBox, kDotBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintRing(p, this);
        p.setBrush(statusDotColor(_status, HalvoColorsContext::colors(this)));
        p.drawEllipse(QRectF(HangingAvatar::kRing, HangingAvatar::kRing, kDot, kDot));
    }

private:
    UserStatus _status;
};

} // namespace

HangingAvatar::HangingAvatar(const QString& userId, const QString& displayName,
                             const std::optional<QString>& avatarUrl, std::optional<UserStatus> status, QWidget* parent)
    : QWidget(parent), _status(status)
{
    repaintOnThemeChange(this);
    setFixedSize(kBox, kBox);
    auto* avatar = new UserAvatar(userId, displayName, avatarUrl, kAvatar, std::nullopt, this);
    avatar->move(kRing, kRing);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HangingAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintRing(p, this);
}

// The dot goes over the avatar, so it is drawn by a child raised above it.
void HangingAvatar::showEvent(QShowEvent*)
{
    if (_status && !_dot) {
        _dot = new PresenceDot(*_status, this);
        _dot->move(kBox - 1 - kDotBox, kBox - 1 - kDotBox);
        _dot->show();
        _dot->raise();
    }
}

} // namespace ostrim::detail
