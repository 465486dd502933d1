/*
 * Builds a popup menu from a list of entries, draws them itself and reports the chosen value, or
 * an invalid one, through finished a single time. Each choosable action carries its index into
 * _entries as its data, and the trigger handler, actionFor() and paintEvent() use that number to
 * reach the entry. A choice and a plain close both wait for a later turn of the event loop and
 * then meet in finish(). That deletes the menu, unless choose() is waiting and does so itself.
 */
#include "shared/widgets/icon_menu.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

#include <qcoro/qcorosignal.h>

#include "core/router/input_source.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr int kInset = 12;
constexpr qreal kRadius = 8;

// The name line (and the handle below it) that tops a menu about one person or thing.
class HeaderRow : public QWidget {
public:
    HeaderRow(QString label, QString subtitle, QWidget* parent)
        : QWidget(parent), _label(std::move(label)), _subtitle(std::move(subtitle))
    {
        detail::repaintOnThemeChange(this);
        setFixedHeight(IconMenu::kHeaderHeight);
    }
    // As wide as the longer line, up to 240 pixels, plus 12 on each side: a 300-pixel name gives
    // 240 + 24 = 264, and paintEvent() elides what does not fit.
    QSize sizeHint() const override
    {
        const int text = std::max(QFontMetrics(labelFont()).horizontalAdvance(_label),
                                  QFontMetrics(subtitleFont()).horizontalAdvance(_subtitle));
        return QSize(std::min(text, kMaxTextWidth) + 2 * kInset, IconMenu::kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        const QRectF text(kInset, 0, width() - 2 * kInset, height());
        const QFont name = labelFont();
        const QFont handle = subtitleFont();
        const qreal nameHeight = QFontMetricsF(name).height();
        const qreal handleHeight = _subtitle.isEmpty() ? 0 : QFontMetricsF(handle).height();
        qreal y = (height() - nameHeight - handleHeight) / 2;
        p.setFont(name);
        p.setPen(c.textPrimary);
        p.drawText(QRectF(text.left(), y, text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(name).elidedText(_label, Qt::ElideRight, text.width()));
        if (!_subtitle.isEmpty()) {
            y += nameHeight;
            p.setFont(handle);
            p.setPen(c.textMuted);
            p.drawText(QRectF(text.left(), y, text.width(), handleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(handle).elidedText(_subtitle, Qt::ElideRight, text.width()));
        }
    }

private:
    static constexpr int kMaxTextWidth = 240;
    QFont labelFont() const
    {
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QFont subtitleFont() const
    {
        QFont f = font();
        f.setPixelSize(11);
        return f;
    }

    QString _label;
    QString _subtitle;
};

} // namespace

IconMenu::IconMenu(const QList<Entry>& entries, Look look, std::function<void(const QVariant&)> onChosen,
                   QWidget* parent)
    : QMenu(parent), _entries(entries), _look(look)
{
    detail::repaintOnThemeChange(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Not deleted on close: the menu closes before its choice is reported, and going with
    // the close would report nothing chosen. It goes once it has reported (finish).
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Set before the padding is worked out from the font's height: an entryHeight of 32 over a
    // font height of 17 leaves 15 / 2 = 7 pixels above and below, and a font taller than the entry
    // leaves 0.
    setFont(AppTypography::font(TextStyle::bodyMedium));
    // Only the geometry comes from the style sheet; paintEvent draws every entry.
    const int vertical = std::max(0, (_look.entryHeight - QFontMetrics(font()).height()) / 2);
    // The left padding has to match where paintEvent() starts the label: with a glyph of 16 and a
    // gap of 8, both come to 12 + 16 + 8 = 36.
    setStyleSheet(QStringLiteral("QMenu { background: transparent; border: 1px solid transparent; padding: 4px 0px; }"
                                 "QMenu::item { padding: %1px 24px %1px %2px; background: transparent; }"
                                 "QMenu::separator { height: %3px; margin: 0px; background: transparent; }")
                      .arg(vertical)
                      .arg(kInset + _look.glyphSize + _look.gap)
                      .arg(kDividerHeight));
    for (int i = 0; i < _entries.size(); ++i) {
        const Entry& e = _entries.at(i);
        if (e.kind == Entry::Kind::divider) {
            addSeparator();
            continue;
        }
        if (e.kind == Entry::Kind::header) {
            auto* row = new QWidgetAction(this);
            row->setDefaultWidget(new HeaderRow(e.label, e.subtitle, this));
            row->setEnabled(false);
            // Outside the range of _entries, so code that looks up the entry skips this row; with
            // no data set, toInt() would give 0 and point at the first entry.
            row->setData(-1);
            addAction(row);
            continue;
        }
        QAction* action = addAction(detail::escapeMnemonic(e.label));
        action->setData(i);
    }
    connect(this, &QMenu::triggered, this, [this, onChosen](QAction* action) {
        const int i = action->data().toInt();
        if (i < 0 || i >= _entries.size() || _entries.at(i).kind != Entry::Kind::action) {
            return;
        }
        const QVariant value = _entries.at(i).value;
        // Stored now rather than in the timer, because the check queued by aboutToHide reads it
        // and would otherwise finish the menu with nothing.
        _chosen = value;
        // After the menu has gone, so a dialog the choice opens is not closed with it.
        QPointer<IconMenu> self(this);
        // No context object is given, so onChosen runs even when the menu is destroyed first; the
        // QPointer then skips finish().
        QTimer::singleShot(0, [self, onChosen, value] {
            if (onChosen) {
                onChosen(value);
            }
            if (self) {
                self->finish();
            }
        });
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        // A choice is reported through triggered, which comes right after the menu hid.
        QTimer::singleShot(0, this, [this] {
            if (!_chosen.isValid()) {
                finish();
            }
        });
    });
}

// A menu destroyed before it has reported, for instance along with its parent, still emits an
// invalid value, so that a listener gets an answer.
IconMenu::~IconMenu()
{
    if (!_finished) {
        _finished = true;
        Q_EMIT finished(QVariant());
    }
}

void IconMenu::finish()
{
    if (_finished) {
        return;
    }
    _finished = true;
    Q_EMIT finished(_chosen);
    // A caller waiting in choose() deletes the menu once it has the value: the report reaches
    // it queued, and would be lost with the menu.
    if (!_awaited) {
        deleteLater();
    }
}

QCoro::Task<QVariant> IconMenu::choose(IconMenu* menu, const QWidget* context, QPoint globalPos)
{
    // The menu may be destroyed while it is shown or waited for, so the pointer is checked after
    // both. The context is only used before the wait and need not outlive it.
    QPointer<IconMenu> watched(menu);
    menu->_awaited = true;
    menu->popupInside(context, globalPos);
    if (!watched) {
        co_return QVariant();
    }
    const QVariant value = co_await qCoro(menu, &IconMenu::finished);
    if (watched) {
        watched->deleteLater();
    }
    co_return value;
}

QAction* IconMenu::actionFor(const QVariant& value) const
{
    for (QAction* action : actions()) {
        const int i = action->data().toInt();
        // A separator has no data and reads as index 0, so it has to be ruled out separately from
        // the range check.
        if (!action->isSeparator() && i >= 0 && i < _entries.size() && _entries.at(i).value == value) {
            return action;
        }
    }
    return nullptr;
}

void IconMenu::popupInside(const QWidget* context, QPoint globalPos)
{
    // The style sheet's padding has to be in effect before sizeHint() is taken.
    ensurePolished();
    const QSize size = sizeHint();
    if (const QWidget* window = context ? context->window() : nullptr) {
        const QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
        // QRect::right() is left + width - 1, hence the + 1. For a window at x 100, 800 wide, and
        // a menu 200 wide, the furthest x is 900 - 200 = 700; a menu wider than the window starts
        // at its left edge.
        globalPos.setX(std::max(bounds.left(), std::min(globalPos.x(), bounds.right() + 1 - size.width())));
        globalPos.setY(std::max(bounds.top(), std::min(globalPos.y(), bounds.bottom() + 1 - size.height())));
    }
    popup(globalPos);
    if (lastInputWasKeyboard()) {
        for (QAction* action : actions()) {
            if (action->isEnabled() && action->isVisible() && !action->isSeparator()
                && !qobject_cast<QWidgetAction*>(action)) {
                setActiveAction(action);
                break;
            }
        }
    }
}

void IconMenu::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-pixel pen covers whole pixels: at a width of 200 the frame runs from
    // 0.5 to 199.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.*_look.fill);
    p.drawRoundedRect(frame, kRadius, kRadius);
    // Keeps the highlight of an entry from spilling past the rounded corners.
    p.setClipPath(detail::roundedPath(frame, kRadius));
    p.setFont(font());
    const QFontMetricsF fm(font());
    for (QAction* action : actions()) {
        if (action->isSeparator()) {
            const QRect r = actionGeometry(action);
            p.fillRect(QRectF(r.left(), r.center().y(), r.width(), 1), c.border);
            continue;
        }
        const int i = action->data().toInt();
        if (i < 0 || i >= _entries.size() || _entries.at(i).kind != Entry::Kind::action) {
            continue;
        }
        const Entry& e = _entries.at(i);
        const QRect r = actionGeometry(action);
        if (action == activeAction()) {
            p.fillRect(r, c.hoverOverlay);
        }
        // QRect::center() gives a whole pixel, and the 0.5 moves to that pixel's middle: in a row
        // 31 high starting at 0 it is 15, so a 16-pixel glyph starts at 7.5 and leaves 7.5 below.
        const QRectF glyph(r.left() + kInset, r.center().y() - _look.glyphSize / 2.0 + 0.5, _look.glyphSize,
                           _look.glyphSize);
        Icons::paint(p, glyph, e.glyph, c.*e.glyphColor);
        const QRectF text(glyph.right() + _look.gap, r.top(), r.right() - glyph.right() - _look.gap - kInset, r.height());
        p.setPen(e.labelColor ? c.*e.labelColor : c.textPrimary);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(e.label, Qt::ElideRight, text.width()));
    }
}

} // namespace ostrim
