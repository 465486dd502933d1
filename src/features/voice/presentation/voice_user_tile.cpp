/*
 * Shows one person of a voice channel as a row with a painted avatar on the left and child widgets
 * for the name and status chips. setInfo is the one way in for new state: it compares with the
 * stored info, rebuilds the chips only when their flags differ, then refreshes the accessible name
 * and repaints. Right click, long press and the keyboard all end in menuRequested, and each path
 * stays silent on the user's own row. The tile only emits the request and opens no menu itself.
 */
#include "features/voice/presentation/voice_user_tile.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "features/voice/presentation/status_chip.h"
#include "features/voice/presentation/voice_tints.h"
#include "shared/utils/identity.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

VoiceUserTile::VoiceUserTile(const VoiceUserInfo& info, int longPressMs, QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The left margin keeps the texts clear of the painted circle, which spans x 12 to 48, and
    // leaves a 12 px gap. It must move with the centre used in paintEvent.
    row->setContentsMargins(60, 6, 12, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    _name = new ElidedLabel(QString(), TextStyle::bodyMedium, &HalvoColors::textPrimary, this);
    texts->addStretch(1);
    texts->addWidget(_name);
    _chips = new QWidget(this);
    auto* chips = new QHBoxLayout(_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    texts->addWidget(_chips);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    _longPress.setSingleShot(true);
    _longPress.setInterval(longPressMs);
    // Fires while the button is still held. Ownership is tested again here, since setInfo may have
    // run after the press.
    connect(&_longPress, &QTimer::timeout, this, [this] {
        if (!_info.own) {
            Q_EMIT menuRequested(mapToGlobal(QPoint(0, 0)));
        }
    });
    _info.userId = QStringLiteral("\n"); // differs from any real one, so the first set applies
    // The keys open the person's menu where the right click would (none on the own row).
    const auto menu = [this] {
        if (!_info.own) {
            Q_EMIT menuRequested(mapToGlobal(QPoint(60, height() / 2)));
        }
    };
    KeyboardList::markRow(this, {.role = QAccessible::ListItem, .activate = menu, .menu = menu});
    setInfo(info);
}

void VoiceUserTile::setInfo(const VoiceUserInfo& info)
{
    if (info == _info) {
        return;
    }
    // The placeholder id forces a first build even when no flag is set, and that build is what
    // hides the empty chip row. A change of speaking alone repaints the ring without touching the
    // chips.
    const bool chipsChanged = info.muted != _info.muted || info.deafened != _info.deafened
                              || info.streaming != _info.streaming || info.locallyMuted != _info.locallyMuted
                              || _info.userId == QLatin1String("\n");
    // Stored before rebuildChips, which reads the flags from _info. The accessible name comes last
    // because chipLabels reads the finished chips.
    _info = info;
    _name->setText(info.name);
    if (chipsChanged) {
        rebuildChips();
    }
    // The chips are heard with the name, as they are seen beside it.
    QStringList said{info.name};
    said << chipLabels();
    setAccessibleName(said.join(QStringLiteral(", ")));
    update();
}

QStringList VoiceUserTile::chipLabels() const
{
    QStringList labels;
    for (auto* chip : _chips->findChildren<Chip*>()) {
        labels << chip->text();
    }
    return labels;
}

void VoiceUserTile::rebuildChips()
{
    // Deleted at once and not with deleteLater, because chipLabels searches the children right
    // after and would still find the old chips.
    for (auto* chip : _chips->findChildren<Chip*>()) {
        delete chip;
    }
    auto* layout = static_cast<QHBoxLayout*>(_chips->layout());
    // Clears what the layout still holds, such as the trailing stretch; otherwise a stretch would
    // pile up on every rebuild and push new chips to the right.
    while (layout->count() > 0) {
        delete layout->takeAt(0);
    }
    if (_info.muted) {
        layout->addWidget(newStatusChip(QStringLiteral("mic_off"), QStringLiteral("Muted"), &HalvoColors::danger, _chips));
    }
    if (_info.deafened) {
        layout->addWidget(
            newStatusChip(QStringLiteral("headset_off"), QStringLiteral("Deafened"), &HalvoColors::danger, _chips));
    }
    if (_info.streaming) {
        layout->addWidget(
            newStatusChip(QStringLiteral("screen_share"), QStringLiteral("Sharing"), &HalvoColors::accent, _chips));
    }
    if (_info.locallyMuted) {
        layout->addWidget(newStatusChip(QStringLiteral("volume_off"), QStringLiteral("Locally Muted"),
                                        Tint::rgb(kVoiceOrange.rgba()), _chips));
    }
    layout->addStretch(1);
    // With no chips the row is hidden and takes no space, so the two stretches centre the name
    // alone.
    _chips->setVisible(_info.muted || _info.deafened || _info.streaming || _info.locallyMuted);
}

QString VoiceUserTile::shownInitials() const { return initialsOf(_info.name); }

void VoiceUserTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(12 + 18, height() / 2.0);
    if (_info.speaking) {
        // The glow: statusOnline at 40 %, blurred 6 and spread 1 beyond the ring.
        for (int i = 6; i >= 1; --i) {
            QColor glow = c.statusOnline;
            // Six discs of radius 25 down to 20 overlap, so their alphas build up inwards, from
            // about 0.02 for the outermost to about 0.14 for the innermost. Stacked, they reach
            // close to 0.4 at the ring. The widest one spans y 1 to 51 and so just fits the 52 px
            // row.
            glow.setAlphaF(0.4 * (1.0 - i / 7.0) / 2.5);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(centre, 18 + 1 + i, 18 + 1 + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceHigh);
    p.drawEllipse(centre, 18, 18);
    const qreal ring = _info.speaking ? 3 : 2;
    p.setPen(QPen(_info.speaking ? c.statusOnline : c.border, ring));
    p.setBrush(Qt::NoBrush);
    // The radius shrinks by half the pen, so the outer edge stays at 18 for both widths: a 3 px
    // ring is drawn at 16.5, a 2 px one at 17.
    p.drawEllipse(centre, 18 - ring / 2, 18 - ring / 2);
    p.setFont(AppTypography::font(TextStyle::titleSmall, {.pixelSize = 14, .weight = QFont::DemiBold}));
    p.setPen(c.textPrimary);
    p.drawText(QRectF(centre.x() - 18, centre.y() - 18, 36, 36), Qt::AlignCenter, shownInitials());
    if (KeyboardList::showsFocusMark(this)) {
        paintFocusMark(p, QRectF(rect()).adjusted(4, 1, -4, -1), 6,
                       focusMarkColor(c, QColor(Qt::transparent), c.background));
    }
}

void VoiceUserTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !_info.own) {
        _longPress.start();
    }
    QWidget::mousePressEvent(event);
}

void VoiceUserTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before the interval has passed cancels the long press, so a plain click opens
    // nothing.
    _longPress.stop();
    QWidget::mouseReleaseEvent(event);
}

void VoiceUserTile::contextMenuEvent(QContextMenuEvent* event)
{
    if (!_info.own) {
        Q_EMIT menuRequested(event->globalPos());
    }
    // Accepted on the own row too, so the request does not travel on to a parent widget.
    event->accept();
}

} // namespace ostrim::detail
