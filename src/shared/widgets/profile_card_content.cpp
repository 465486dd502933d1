/*
 * Builds a profile card of fixed width from a set of fields: a banner on top, a body of buttons,
 * name and details under it, and an avatar that hangs over the border between the two. The
 * constructor makes the widgets in one pass, and the loading, error or loaded state decides what
 * follows the name. Small widgets paint the parts, reading the theme's colours at paint time so
 * that a repaint is enough after a theme change. Banner and server pictures arrive later through
 * fetch callbacks, and clicks run the owner's actions where these are set.
 */
#include "shared/widgets/profile_card_content.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "core/platform/image_loader.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/utils/identity.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim {

namespace {

constexpr int kRadius = 12;
constexpr int kInset = 16;
constexpr int kAvatar = 60;
constexpr int kRing = 3;
// The avatar with its ring on both sides: 60 + 2 * 3 = 66.
constexpr int kAvatarBox = kAvatar + 2 * kRing;
// How much of the avatar's box hangs below the line under the banner; the body's top spacing has
// to leave room for it.
constexpr int kAvatarBelowLine = 28;
// The dot without its ring; with the ring its box is 15 + 2 * 3 = 21 wide.
constexpr int kDot = 15;

// Text made of spaces counts as none, so a blank status or bio leaves no empty line on the card.
bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// The picture under the name: the banner image cover-fitted, or the diagonal gradient, with
// the line under it; its top corners follow the card's.
class Banner : public QWidget {
public:
    Banner(const std::optional<QString>& url, QWidget* parent) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        // The extra pixel holds the line under the banner.
        setFixedHeight(detail::UserProfileCardContent::kBannerHeight + 1);
        if (url && ImageLoader::isFetchable(QUrl(*url))) {
            // Until an image is here paintEvent draws the gradient, so the card can be shown
            // without waiting for it.
            ImageLoader::shared().fetch(QUrl(*url), this, [this](const QImage& image) {
                _image = image;
                update();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area(0, 0, width(), detail::UserProfileCardContent::kBannerHeight);
        QPainterPath clip;
        // The rounded box reaches kRadius below the banner and is then cut back to it, so its
        // lower corners fall outside and just the upper two show as round.
        clip.addRoundedRect(QRectF(area).adjusted(0, 0, 0, kRadius), kRadius, kRadius);
        p.setClipPath(clip.intersected([&] {
            QPainterPath box;
            box.addRect(area);
            return box;
        }()));
        if (!_image.isNull()) {
            // Scales the image to cover the area and centres it, the clip cutting off the rest.
            // For an area of 300 by 100, an image of 400 by 400 becomes 300 by 300 and starts at y
            // = -100, so its middle shows.
            const QSize scaled = _image.size().scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding);
            const QRectF target((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2,
                                scaled.width(), scaled.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, _image);
        } else {
            QLinearGradient g(area.topLeft(), area.bottomRight());
            g.setColorAt(0, c.accentSoft);
            g.setColorAt(1, c.surfaceHigh);
            p.fillRect(area, g);
        }
        // The clip ends at the banner's lower edge and would swallow the line, which lies in the
        // pixel below it: bottom() of a QRectF is y plus height.
        p.setClipping(false);
        p.fillRect(QRectF(0, area.bottom(), width(), 1), c.border);
    }

private:
    QImage _image;
};

// The avatar in its ring of the card's colour, with the presence dot at its lower right.
class HangingAvatar : public QWidget {
public:
    HangingAvatar(const ProfileCardFields& f, QWidget* parent) : QWidget(parent), _status(f.status)
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(kAvatarBox, kAvatarBox);
        auto* avatar = new UserAvatar(f.userId, f.displayName, f.avatarUrl, kAvatar, std::nullopt, this);
        // Leaves 3 px of the disc painted below visible all around the avatar.
        avatar->move(kRing, kRing);
        // Holds for the children as well. The box lies over part of the body, and without this it
        // would take the clicks meant for what is under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surface);
        p.drawEllipse(rect());
    }
    // The dot goes over the avatar, so it is drawn by a child raised above it.
    void showEvent(QShowEvent*) override
    {
        // showEvent comes again each time the card is shown; the null check keeps it to one dot.
        if (_status && !_dot) {
            _dot = new Dot(*_status, this);
            const int box = kDot + 2 * kRing;
            // 66 - 1 - 21 = 44, so the dot's box covers pixels 44 to 64 and stays one pixel off
            // the right and lower edges.
            _dot->move(kAvatarBox - 1 - box, kAvatarBox - 1 - box);
            // The existing children have already been shown when showEvent runs, so one made here
            // stays hidden unless shown by itself.
            _dot->show();
            _dot->raise();
        }
    }

private:
    class Dot : public QWidget {
    public:
        Dot(UserStatus status, QWidget* parent) : QWidget(parent), _status(status)
        {
            detail::repaintOnThemeChange(this);
            setFixedSize(kDot + 2 * kRing, kDot + 2 * kRing);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            const HalvoColors& c = HalvoColorsContext::colors(this);
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // A disc in the card's colour comes first and the dot goes 3 px inside it, which
            // leaves a ring that parts the dot from the avatar.
            p.setBrush(c.surface);
            p.drawEllipse(rect());
            p.setBrush(statusDotColor(_status, c));
            p.drawEllipse(QRectF(kRing, kRing, kDot, kDot));
        }

    private:
        UserStatus _status;
    };

    std::optional<UserStatus> _status;
    QWidget* _dot = nullptr;
};

// A 26 px square button with a thin outline and a small glyph.
class CircleIconButton : public QAbstractButton {
public:
    CircleIconButton(const QString& glyph, const QString& tip, QWidget* parent)
        : QAbstractButton(parent), _glyph(glyph), _hover(new detail::Hover(this)), _focus(new detail::KeyboardFocus(this))
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        detail::clickOnReturn(this);
        setToolTip(detail::plainToolTip(tip));
        // The button paints a glyph and has no text, so a reader needs the tip as its name.
        setAccessibleName(tip);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, the 1 px outline falls on whole pixels; on the edge itself it
        // would be blurred and half cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.border, 1));
        // The pressed fill takes the place of the hover fill, which otherwise fades with the eased
        // hover level.
        p.setBrush(isDown() ? c.pressedOverlay : detail::withAlphaScaled(c.hoverOverlay, _hover->value()));
        p.drawRoundedRect(box, 6, 6);
        Icons::paint(p, QRectF((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14), _glyph, c.textSecondary);
        if (_focus->shown()) {
            detail::paintInnerFocusRing(p, QRectF(rect()), 6, detail::focusMarkColor(c));
        }
    }

private:
    QString _glyph;
    detail::Hover* _hover;
    detail::KeyboardFocus* _focus;
};

// "Message @name" on a bar with the send glyph at its end.
class MessageRow : public QAbstractButton {
public:
    MessageRow(const std::optional<QString>& username, QWidget* parent)
        : QAbstractButton(parent), _hover(new detail::Hover(this)), _focus(new detail::KeyboardFocus(this))
    {
        detail::repaintOnThemeChange(this);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        detail::clickOnReturn(this);
        // The button keeps the full label, also as its accessible name; only the copy drawn in
        // paintEvent is shortened.
        setText(username ? QStringLiteral("Message @") + *username : QStringLiteral("Message"));
        setAccessibleName(text());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.border, 1));
        // The bar's own fill goes down first, and the hover or pressed overlay is laid on top of
        // it in a second pass.
        p.setBrush(c.background);
        p.drawRoundedRect(box, 6, 6);
        if (_hover->value() > 0 || isDown()) {
            p.setBrush(isDown() ? c.pressedOverlay : detail::withAlphaScaled(c.hoverOverlay, _hover->value()));
            p.drawRoundedRect(box, 6, 6);
        }
        const QRectF send(width() - 12 - 16, (height() - 16) / 2.0, 16, 16);
        Icons::paint(p, send, QStringLiteral("send"), c.accent);
        const QFont f = AppTypography::font(TextStyle::bodyMedium);
        p.setFont(f);
        p.setPen(c.textSecondary);
        // Ends 8 px before the glyph. In a bar 268 px wide the glyph starts at 268 - 12 - 16 =
        // 240, and the label runs from 12 for 240 - 8 - 12 = 220 px, up to 232.
        const QRectF label(12, 0, send.left() - 8 - 12, height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(f).elidedText(text(), Qt::ElideRight, label.width()));
        if (_focus->shown()) {
            detail::paintInnerFocusRing(p, QRectF(rect()), 6, detail::focusMarkColor(c));
        }
    }

private:
    detail::Hover* _hover;
    detail::KeyboardFocus* _focus;
};

// A rounded label: an optional dot, then the text in small semibold type.
class Pill : public QWidget {
public:
    // The two colours are given as members of the theme, not as values, and are looked up at each
    // paint, so a pill follows a theme change. hasDot decides whether there is a dot; an empty dot
    // colour means the accent.
    Pill(QString label, detail::ColorSlot background, detail::ColorSlot foreground, std::optional<QColor> dot,
         bool hasDot, QWidget* parent)
        : QWidget(parent), _label(std::move(label)), _background(background), _foreground(foreground), _dot(dot),
          _hasDot(hasDot)
    {
        detail::repaintOnThemeChange(this);
        // Measured once, here, so the label and _hasDot must already be set by the initialiser
        // list.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        // Rounded up so that the end of the text is not cut off. A label 40.2 px wide with a dot
        // gives 8 + 11 + 41 + 8 = 68.
        const int text = int(std::ceil(QFontMetricsF(font11()).horizontalAdvance(_label)));
        return QSize(8 + (_hasDot ? 6 + 5 : 0) + text + 8, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.*_background);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // Repeats the sums of sizeHint: 8 px at each end, and 6 + 5 for the dot and its gap.
        // Change both together, or the text no longer fits. The dot's top at 7 centres it in the
        // height of 20.
        qreal x = 8;
        if (_hasDot) {
            p.setBrush(_dot.value_or(c.accent));
            p.drawEllipse(QRectF(x, 7, 6, 6));
            x += 6 + 5;
        }
        p.setFont(font11());
        p.setPen(c.*_foreground);
        p.drawText(QRectF(x, 0, width() - x - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }

private:
    static QFont font11()
    {
        QFont f = AppTypography::font(TextStyle::labelSmall);
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        return f;
    }

    QString _label;
    detail::ColorSlot _background;
    detail::ColorSlot _foreground;
    std::optional<QColor> _dot;
    bool _hasDot;
};

// One server in common: its icon, or a text tile (initials, or "+2" for the rest).
class ServerTile : public QWidget {
public:
    ServerTile(QString label, const std::optional<QString>& iconUrl, const QString& tip, QWidget* parent)
        : QWidget(parent), _label(std::move(label)), _tip(tip)
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(24, 24);
        setToolTip(detail::plainToolTip(tip));
        // The label stays on the tile until an image arrives, and for good if there is no address
        // to fetch.
        if (iconUrl && ImageLoader::isFetchable(QUrl(*iconUrl))) {
            ImageLoader::shared().fetch(QUrl(*iconUrl), this, [this](const QImage& image) {
                _image = image;
                update();
            });
        }
    }
    QString label() const { return _label; }
    QString tip() const { return _tip; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set before either branch, so that the picture and the plain fill get the same round
        // corners.
        p.setClipPath(detail::roundedPath(QRectF(rect()), 8));
        if (!_image.isNull()) {
            // Covers the tile and centres the picture: one of 48 by 24 keeps its size and starts
            // at x = (24 - 48) / 2 = -12, losing both sides.
            const QSize scaled = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0, scaled.width(),
                               scaled.height()),
                        _image);
            return;
        }
        p.fillRect(rect(), c.surfaceRaised);
        QFont f = AppTypography::font(TextStyle::labelSmall);
        f.setPointSizeF(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c.textSecondary);
        p.drawText(rect(), Qt::AlignCenter, _label);
    }

private:
    QString _label;
    QString _tip;
    QImage _image;
};

// Children side by side with a gap, wrapping onto further lines as the width requires.
class WrapRow : public QWidget {
public:
    WrapRow(int gap, QWidget* parent) : QWidget(parent), _gap(gap) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }
    void add(QWidget* w)
    {
        w->setParent(this);
        _items.append(w);
        // The row's height depends on its children, so the layout around it has to ask again after
        // each one.
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures without moving anything; the children are placed in resizeEvent, once the real
    // width is known.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(kWidth, place(kWidth, false)); }
    QSize minimumSizeHint() const override { return QSize(0, place(kWidth, false)); }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // The card's width less the body's side insets, used for the size hints, which are asked
    // without a width.
    static constexpr int kWidth = detail::UserProfileCardContent::kWidth - 2 * kInset;
    // Returns the height the children need at this width and, with apply, puts them there.
    // Measuring and placing share the loop so that their line breaks cannot differ. With a gap of
    // 6 and a width of 200, children 90, 80 and 70 wide and 20 high start at x 0 and 96; the third
    // would end at 182 + 70 = 252, so it wraps to y 26, and the height is 46. No children give 0.
    int place(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* w : _items) {
            // Fixed-size children without a layout give no size hint of their own.
            const QSize s = w->sizeHint().expandedTo(w->minimumSize());
            // A child wider than the whole row stays at the start of its line and keeps its width;
            // without the test for x > 0, one that comes first would leave an empty gap above it.
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += line + _gap;
                line = 0;
            }
            if (apply) {
                w->setGeometry(x, y, s.width(), s.height());
            }
            x += s.width() + _gap;
            // The tallest child sets the height of the line, and so where the next one begins.
            line = std::max(line, s.height());
        }
        return y + line;
    }

    int _gap;
    QList<QWidget*> _items;
};

// A placeholder line of the loading card.
class SkeletonBar : public QWidget {
public:
    SkeletonBar(int width, QWidget* parent) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(width, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(HalvoColorsContext::colors(this).surfaceRaised);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

// "BOT" beside the name of an automated account.
class BotTag : public QWidget {
public:
    explicit BotTag(QWidget* parent) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        const QFontMetricsF fm(AppTypography::font(TextStyle::labelSmall));
        // Leaves 4 px on either side of the word and 1 px above and below it, the measured text
        // rounded up to whole pixels.
        setFixedSize(int(std::ceil(fm.horizontalAdvance(kText))) + 8, int(std::ceil(fm.height())) + 2);
        // The word is painted rather than held by a label, so a reader can learn it only from this
        // name.
        setAccessibleName(kText);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accentSoft);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setFont(AppTypography::font(TextStyle::labelSmall));
        p.setPen(c.accent);
        p.drawText(rect(), Qt::AlignCenter, kText);
    }

private:
    static inline const QString kText = QStringLiteral("BOT");
};

} // namespace

QString memberSinceText(const DateTime& createdAt)
{
    // Local time comes first because it can change the month: 31 January 23:30 UTC is already
    // February one hour to the east. The fixed English locale keeps the month's name in the
    // language of the card's other labels.
    return QStringLiteral("Since ") + QLocale(QLocale::English).toString(createdAt.toLocal().toQDateTime(), QStringLiteral("MMM yyyy"));
}

namespace detail {

UserProfileCardContent::UserProfileCardContent(ProfileCardFields fields, ProfileCardActions actions, QWidget* parent)
    : QWidget(parent), _fields(std::move(fields)), _actions(std::move(actions))
{
    repaintOnThemeChange(this);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The body sets each gap itself, and the banner has to touch it without a seam.
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildBody());
    // Stays out of the column, since it overlaps both of the column's widgets, and is raised to
    // lie above them.
    auto* avatar = new HangingAvatar(_fields, this);
    // Of the box's 66 px, 28 hang below the banner's line, one lies on it and 37 cover the banner.
    avatar->move(kInset, kBannerHeight + 1 + kAvatarBelowLine - kAvatarBox);
    avatar->raise();
}

QWidget* UserProfileCardContent::buildHeader() { return new Banner(_fields.bannerUrl, this); }

QWidget* UserProfileCardContent::buildBody()
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kInset, 8, kInset, kInset);
    column->setSpacing(0);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    // Pushes the buttons to the right, away from the avatar that hangs into the left of this line.
    buttons->addStretch(1);
    if (_fields.canAddFriend) {
        auto* add = new CircleIconButton(QStringLiteral("person_add"), QStringLiteral("Add friend"), body);
        connect(add, &QAbstractButton::clicked, this, [this] {
            // Looked up at the click; an action that was not given makes the button do nothing.
            if (_actions.onAddFriend) {
                _actions.onAddFriend();
            }
        });
        buttons->addWidget(add);
        _addFriend = add;
    }
    auto* more = new CircleIconButton(QStringLiteral("more_horiz"), QStringLiteral("More"), body);
    connect(more, &QAbstractButton::clicked, this, [this, more] {
        if (_actions.onMore) {
            // Hands over the pressed button, unlike the other actions, which take no argument.
            _actions.onMore(more);
        }
    });
    buttons->addWidget(more);
    _more = more;
    column->addLayout(buttons);

    // With this gap the name starts 8 + 26 + 8 = 42 px below the banner's line, clear of the
    // avatar, which ends at 28.
    column->addSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    auto* name = new ElidedLabel(_fields.displayName, TextStyle::titleMedium, &HalvoColors::textPrimary, body);
    name->setFontAdjustment(16, 600);
    // The stretch goes to the name, while the tag beside it keeps its fixed size.
    nameRow->addWidget(name, 1);
    if (_fields.bot) {
        nameRow->addWidget(new BotTag(body), 0, Qt::AlignVCenter);
    }
    column->addLayout(nameRow);
    if (_fields.username) {
        column->addWidget(new ElidedLabel(QStringLiteral("@") + *_fields.username, TextStyle::bodySmall,
                                          &HalvoColors::textSecondary, body));
    }
    if (hasText(_fields.statusText)) {
        column->addSpacing(4);
        column->addWidget(new ElidedLabel(*_fields.statusText, TextStyle::bodySmall, &HalvoColors::textSecondary, body));
    }

    // What stands above is shown in each of the three states. Loading is tested first, so an error
    // still set beside it stays hidden, and its retry button is not made.
    if (_fields.loading) {
        column->addSpacing(12);
        for (int width : {120, 220, 160}) {
            column->addWidget(new SkeletonBar(width, body), 0, Qt::AlignLeft);
            column->addSpacing(8);
        }
    } else if (_fields.error) {
        column->addSpacing(12);
        auto* text = new TextLabel(*_fields.error, TextStyle::bodySmall, &HalvoColors::textSecondary, body);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* retry = new KitButton(QStringLiteral("Try again"), ButtonKind::text, body);
        connect(retry, &QAbstractButton::clicked, this, [this] {
            if (_actions.onRetry) {
                _actions.onRetry();
            }
        });
        column->addWidget(retry, 0, Qt::AlignRight);
        _retry = retry;
    } else {
        addLoaded(column);
    }
    return body;
}

// Appends to the column that buildBody is filling, so the order here is the order on the card.
// Each block adds the gap above itself, and an absent block therefore leaves no hole.
void UserProfileCardContent::addLoaded(QVBoxLayout* column)
{
    QWidget* body = column->parentWidget();
    if (_fields.roleName || _fields.createdAt) {
        column->addSpacing(12);
        auto* pills = new WrapRow(6, body);
        if (_fields.roleName) {
            // The role's pill has a dot even when the role has no colour of its own; it then takes
            // the accent.
            pills->add(new Pill(*_fields.roleName, &HalvoColors::accentSoft, &HalvoColors::accent, _fields.roleColor, true,
                                pills));
        }
        if (_fields.createdAt) {
            pills->add(new Pill(memberSinceText(*_fields.createdAt), &HalvoColors::surfaceRaised,
                                &HalvoColors::textSecondary, std::nullopt, false, pills));
        }
        column->addWidget(pills);
    }
    // Settled before anything is added, because the divider belongs on the card only if at least
    // one of the three blocks follows it.
    const bool about = hasText(_fields.bio);
    // Tests whether a count is known, not whether it is above zero: a known 0 still gets its
    // heading, an unset one does not.
    const bool mutual = _fields.mutualServers && !_fields.isSelf;
    const bool message = !_fields.isSelf && _fields.canMessage;
    if (about || mutual || message) {
        column->addSpacing(12);
        column->addWidget(new Divider(Qt::Horizontal, body));
    }
    if (about) {
        column->addSpacing(12);
        column->addWidget(new TextLabel(QStringLiteral("ABOUT"), TextStyle::labelSmall, nullptr, body));
        column->addSpacing(4);
        auto* bio = new TextLabel(*_fields.bio, TextStyle::bodyMedium, &HalvoColors::textSecondary, body);
        bio->setWordWrap(true);
        column->addWidget(bio);
    }
    if (mutual) {
        column->addSpacing(12);
        column->addWidget(new TextLabel(QStringLiteral("MUTUAL SERVERS — ") + QString::number(*_fields.mutualServers),
                                        TextStyle::labelSmall, nullptr, body));
        // A count can come without names; the heading then stands alone, with no "+" tile either.
        if (!_fields.mutualServerList.isEmpty()) {
            column->addSpacing(6);
            column->addWidget(mutualTiles());
        }
    }
    if (message) {
        column->addSpacing(16);
        auto* row = new MessageRow(_fields.username, body);
        connect(row, &QAbstractButton::clicked, this, [this] {
            if (_actions.onMessage) {
                _actions.onMessage();
            }
        });
        column->addWidget(row);
        _message = row;
    }
}

QWidget* UserProfileCardContent::mutualTiles()
{
    // Belongs to the card at first; adding it to the body's column makes it a child of the body.
    auto* row = new WrapRow(5, this);
    const QList<MutualServerInfo>& list = _fields.mutualServerList;
    const int shown = int(std::min<qsizetype>(list.size(), kMaxTiles));
    for (int i = 0; i < shown; ++i) {
        const MutualServerInfo& s = list.at(i);
        auto* tile = new ServerTile(initialsOf(s.name, 2), s.iconUrl, s.name, row);
        row->add(tile);
        _tiles.append(tile);
    }
    // Reckoned from the full count, not from the list, which may be shorter: 12 servers in common
    // with 5 tiles shown give "+7". A count no larger than the tiles shown adds no tile.
    const qint64 remaining = _fields.mutualServers.value_or(0) - shown;
    if (remaining > 0) {
        auto* more = new ServerTile(QStringLiteral("+") + QString::number(remaining), std::nullopt,
                                    QString::number(remaining) + QStringLiteral(" more"), row);
        row->add(more);
        _tiles.append(more);
    }
    return row;
}

QStringList UserProfileCardContent::tileLabels() const
{
    QStringList out;
    for (QWidget* w : _tiles) {
        // The cast relies on mutualTiles, which appends nothing but ServerTile to _tiles.
        out << static_cast<ServerTile*>(w)->label();
    }
    return out;
}

QStringList UserProfileCardContent::tileToolTips() const
{
    QStringList out;
    for (QWidget* w : _tiles) {
        // Gives the tip as it was passed in, not the form plainToolTip made of it for display.
        out << static_cast<ServerTile*>(w)->tip();
    }
    return out;
}

QStringList UserProfileCardContent::shownTexts() const
{
    QStringList out;
    const QList<QWidget*> all = findChildren<QWidget*>();
    QList<QWidget*> texts;
    for (QWidget* w : all) {
        // Finds labels at any depth. Text that a widget paints itself, as pills, tiles and the
        // message bar do, is not among them.
        if (qobject_cast<QLabel*>(w) || dynamic_cast<ElidedLabel*>(w)) {
            texts << w;
        }
    }
    // findChildren follows the tree of widgets, not the look of the card, so the labels are sorted
    // by their top edge in the card's coordinates. The sort is stable, which keeps labels of equal
    // height in the order found. The positions come from the layout and mean little before it has
    // run.
    std::stable_sort(texts.begin(), texts.end(), [this](QWidget* a, QWidget* b) {
        return a->mapTo(this, QPoint(0, 0)).y() < b->mapTo(this, QPoint(0, 0)).y();
    });
    for (QWidget* w : texts) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            out << label->text();
        } else {
            out << static_cast<ElidedLabel*>(w)->text();
        }
    }
    return out;
}

void UserProfileCardContent::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    // Painted under the children. The banner rounds its upper corners with the same kRadius, so
    // the two must stay equal or it would stick out of the card's corners.
    detail::paintRoundedBox(p, QRectF(rect()), c.surface, c.border, kRadius);
}

} // namespace detail

} // namespace ostrim
