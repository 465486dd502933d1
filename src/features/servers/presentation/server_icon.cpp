/*
 * Draws one rail cell and turns clicks into a callback. Setters and hover changes alter the state,
 * then refresh() runs the pill height and corner radius towards targets worked out from selection,
 * hover and unread. The animations write their current values into two fields, and paintEvent()
 * reads only those, so a repaint at any moment shows a consistent step. The picture has its own
 * path: a changed address clears it, and until one arrives the glyph or the initial is painted.
 */
#include "features/servers/presentation/server_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVariantAnimation>

#include "core/platform/image_loader.h"
#include "core/theme/icons.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {
// The rest radius equals the starting value of _corner, and the pill starts at 0, so a new cell
// already matches its targets without a refresh() in the constructor.
constexpr qreal kRestRadius = 18;
constexpr qreal kActiveRadius = 12;
constexpr qreal kPillWidth = 4;
constexpr qreal kDot = 10;
// Taken off every side of the dot, so the coloured centre is 10 - 2 * 2 = 6 px across.
constexpr qreal kDotRing = 2;
} // namespace

ServerIcon::ServerIcon(Content content, QString tooltip, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _content(std::move(content)), _onTap(std::move(onTap)),
      _pillAnimation(new QVariantAnimation(this)), _cornerAnimation(new QVariantAnimation(this)),
      _hover(new PointerHover(this, [this] { refresh(); }))
{
    repaintOnThemeChange(this);
    setFixedSize(kCellWidth, kCellHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setTooltipText(tooltip);
    _pillAnimation->setDuration(kAnimationMs);
    _pillAnimation->setEasingCurve(QEasingCurve::Linear);
    connect(_pillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _pill = v.toReal();
        update();
    });
    _cornerAnimation->setDuration(kAnimationMs);
    _cornerAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_cornerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _corner = v.toReal();
        update();
    });
    loadImage();
}

void ServerIcon::setTooltipText(const QString& text)
{
    setToolTip(plainToolTip(text));
    // Keeps the text as given, since refreshName() builds the spoken name from it again whenever
    // the dot comes or goes.
    _name = text;
    refreshName();
}

void ServerIcon::refreshName()
{
    // The dot is heard with the name.
    setAccessibleName(nameWithUnread(_name, showsDot() ? -1 : 0));
}

void ServerIcon::setSelected(bool selected)
{
    if (selected != _selected) {
        // Must be set before the two refreshes: showsDot() and both targets read it.
        _selected = selected;
        refreshName();
        refresh();
        KeyboardList::rowChanged(this);
    }
}

void ServerIcon::setHasUnread(bool hasUnread)
{
    if (hasUnread != _hasUnread) {
        _hasUnread = hasUnread;
        refreshName();
        refresh();
    }
}

void ServerIcon::setContent(Content content)
{
    // Compared before the move below overwrites the old address. With an unchanged address the
    // picture already held stays, so a new initial or glyph causes no flicker.
    const bool newImage = content.imageUrl != _content.imageUrl;
    _content = std::move(content);
    if (newImage) {
        loadImage();
    }
    update();
}

// The first match wins: selection beats hover, and hover beats unread. A hovered cell with unread
// messages heads for 20, and falls back to 8 when the pointer leaves.
int ServerIcon::pillTarget() const
{
    if (_selected) {
        return 40;
    }
    if (isHovered()) {
        return 20;
    }
    return _hasUnread ? 8 : 0;
}

qreal ServerIcon::cornerTarget() const { return _selected || isHovered() ? kActiveRadius : kRestRadius; }

void ServerIcon::refresh()
{
    // Before the first paint there is nothing to animate from.
    auto run = [this](QVariantAnimation* a, qreal& now, qreal target) {
        // Already heading there, so a restart would only stretch the movement. The + 1 is needed
        // because qFuzzyCompare cannot compare usefully against 0, which is a valid pill target.
        if (qFuzzyCompare(a->endValue().toReal() + 1, target + 1) && a->state() == QAbstractAnimation::Running) {
            return;
        }
        a->stop();
        if (!_shown || !isVisible()) {
            now = target;
            update();
            return;
        }
        // Starts from the value on screen, not from the old target: a pill caught at 13 on its way
        // to 20 shrinks from 13 without a jump.
        a->setStartValue(now);
        a->setEndValue(target);
        a->start();
    };
    run(_pillAnimation, _pill, pillTarget());
    run(_cornerAnimation, _corner, cornerTarget());
    update();
}

void ServerIcon::loadImage()
{
    // Drops the old picture at once, so the cell never shows one server's image under another's
    // content while the new one is awaited.
    _picture = QPixmap();
    takePicture();
}

void ServerIcon::takePicture()
{
    if (!_content.imageUrl || !ImageLoader::shared().isFetchable(QUrl(*_content.imageUrl))) {
        return;
    }
    PictureSpec spec;
    spec.url = QUrl(*_content.imageUrl);
    spec.size = QSize(kTile, kTile);
    spec.devicePixelRatio = devicePixelRatioF();
    const std::optional<QString> wanted = _content.imageUrl;
    _picture = ImageLoader::shared().picture(spec, this, [this, wanted] {
        // A late answer for an address since replaced is ignored. Otherwise the picture is asked
        // for again, through takePicture() and not loadImage(), which would blank it first.
        if (_content.imageUrl == wanted) {
            takePicture();
            update();
        }
    });
}

bool ServerIcon::isHovered() const { return _hover->hovered(); }

void ServerIcon::activate()
{
    // Calling an empty std::function throws, so a cell without a callback ignores the click.
    if (_onTap) {
        _onTap();
    }
}

void ServerIcon::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the cell cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
    }
}

QColor ServerIcon::foreground(const HalvoColors& c) const
{
    // White on the accent fill; on the raised fill the theme's text colour, which is white in
    // the dark theme and stays legible in the light one.
    return _selected ? QColor(Qt::white) : c.textPrimary;
}

void ServerIcon::paintEvent(QPaintEvent*)
{
    // From here on refresh() animates; earlier changes jump straight to their targets.
    _shown = true;
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    if (_pill > 0.5) {
        // Square at the cell's edge, rounded towards the tile.
        const QRectF pill(0, (height() - _pill) / 2, kPillWidth, _pill);
        QPainterPath path;
        path.moveTo(pill.topLeft());
        path.lineTo(pill.right() - 4, pill.top());
        // The curve is capped at half the height so that the two corners cannot cross while the
        // pill is short: at height 6 each takes 3 px, not 4.
        path.quadTo(pill.topRight(), QPointF(pill.right(), pill.top() + std::min(4.0, _pill / 2)));
        path.lineTo(pill.right(), pill.bottom() - std::min(4.0, _pill / 2));
        path.quadTo(pill.bottomRight(), QPointF(pill.right() - 4, pill.bottom()));
        path.lineTo(pill.bottomLeft());
        path.closeSubpath();
        p.fillPath(path, c.accent);
    }

    // Centred, the 48 px tile spans x 4 to 52 of the 56 px cell, which leaves exactly the pill's 4
    // px free on the left.
    const QRectF tile((width() - kTile) / 2.0, (height() - kTile) / 2.0, kTile, kTile);
    QPainterPath shape;
    shape.addRoundedRect(tile, _corner, _corner);
    p.fillPath(shape, _selected ? c.accent : c.surfaceRaised);
    if (showsImage()) {
        // The clip follows the animated corners and must be undone, or it would also cut whatever
        // is painted afterwards.
        p.save();
        p.setClipPath(shape);
        p.drawPixmap(tile, _picture, QRectF(_picture.rect()));
        p.restore();
    } else if (!_content.glyph.isEmpty()) {
        QRectF glyph(0, 0, _content.glyphSize, _content.glyphSize);
        glyph.moveCenter(tile.center());
        // The colour slot is looked up in the current theme at each paint, so a theme change needs
        // only a repaint.
        Icons::paint(p, glyph, _content.glyph, _content.glyphColor ? c.*_content.glyphColor : foreground(c));
    } else {
        QFont f = AppTypography::font(TextStyle::titleLarge);
        f.setPixelSize(18);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(foreground(c));
        p.drawText(tile, Qt::AlignCenter, _content.initial);
    }

    if (KeyboardList::showsFocusMark(this)) {
        // Inside the tile: the cell is no taller than it.
        paintFocusMark(p, tile, _corner, focusMarkColor(c, _selected ? c.accent : c.surfaceRaised, c.background));
    }

    // Painted last so that it lies over the tile, at x 36 to 46 and y 34 to 44.
    if (showsDot()) {
        // The ring lies inside the dot's 10 px, cutting it off from the tile below.
        const QRectF dot(width() - 10 - kDot, height() - 4 - kDot, kDot, kDot);
        p.setPen(Qt::NoPen);
        p.setBrush(c.background);
        p.drawEllipse(dot);
        p.setBrush(c.danger);
        p.drawEllipse(dot.adjusted(kDotRing, kDotRing, -kDotRing, -kDotRing));
    }
}

} // namespace ostrim::detail
