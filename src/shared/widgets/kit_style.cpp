/*
 * Gives custom-painted widgets their motion, focus handling and drawing. Event filters parented to
 * a widget watch its events and turn them into state, such as an eased hover value or a ring flag,
 * which the widget reads when it paints. Focus reasons link the focus parts: code that moves the
 * focus picks a reason, and the ring tracker decides from it whether the ring shows. Parking runs
 * in a fixed order: park before a control is hidden or disabled, change the view, then restore,
 * repeated until a control can take the focus. The paint helpers keep no state of their own.
 */
#include "shared/widgets/kit_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/theme/halvo_colors.h"
#include "core/theme/tokens.h"
#include "shared/widgets/focus_succession.h"

namespace ostrim::detail {

Tween::Tween(QWidget* owner, qreal initial, int fixedMs)
    : QObject(owner), _owner(owner), _anim(new QVariantAnimation(this)), _value(initial), _target(initial),
      _fixedMs(fixedMs)
{
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _value = v.toReal();
        _owner->update();
    });
}

void Tween::animateTo(qreal target)
{
    // Compared with the target, not the current value, so a repeated call during a run does not
    // restart the easing.
    if (target == _target) {
        return;
    }
    _target = target;
    _anim->stop();
    // A negative fixed duration means none was given; 0 is a real value and jumps.
    const int ms = _fixedMs >= 0 ? _fixedMs : Motion::of(_owner);
    if (ms <= 0 || !_owner->isVisible()) {
        jumpTo(target);
        return;
    }
    _anim->setDuration(ms);
    // Starts from wherever the last run stopped: a hover that ends at 0.4 eases from 0.4 back to
    // 0, without a leap to 1 first.
    _anim->setStartValue(_value);
    _anim->setEndValue(target);
    _anim->start();
}

void Tween::jumpTo(qreal value)
{
    _anim->stop();
    _value = value;
    _target = value;
    _owner->update();
}

Hover::Hover(QWidget* owner) : Tween(owner) { owner->installEventFilter(this); }

bool Hover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        _hovered = event->type() == QEvent::Enter;
        animateTo(_hovered ? 1 : 0);
    }
    return Tween::eventFilter(watched, event);
}

KeyboardFocus::KeyboardFocus(QWidget* owner, QWidget* repaint)
    : QObject(owner), _repaint(repaint ? repaint : owner)
{
    owner->installEventFilter(this);
    followFocusSuccession();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Leaving for a popup and coming back touches no flag, so a ring set by Tab survives the
        // trip. A FocusIn by mouse clears it, even if the control was reached by Tab before.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup (the select's list) or another window took the focus for a while: coming
        // back shows the ring as it was.
        const bool passing = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        if (event->type() == QEvent::FocusIn && !passing) {
            _shown = isKeyboardFocusReason(reason);
        } else if (event->type() == QEvent::FocusOut && !passing) {
            _shown = false;
        }
        _repaint->update();
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// What a rebuilt control has in common with the one it replaces: its kind and its object name,
// or its accessible name when it has no object name (a link's text may change as it is used).
QString identityOf(const QWidget* w)
{
    // The class name comes from the meta-object, so a class without Q_OBJECT counts as its nearest
    // base that has it. A QPushButton with the object name save gives QPushButton, a line break,
    // then save.
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('\n')
           + (w->objectName().isEmpty() ? w->accessibleName() : w->objectName());
}

// Both checks include the ancestors: a control in a hidden or disabled panel is not usable either.
bool usable(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

} // namespace

void FocusParking::park()
{
    QWidget* focused = QApplication::focusWidget();
    // When the view itself has the focus, something may be parked already; returning here keeps
    // that first control and its ring, so park() can be called twice.
    if (!_view || !focused || focused == _view || !_view->isAncestorOf(focused)) {
        return;
    }
    _parked = focused;
    _identity = identityOf(focused);
    parkOn(focused);
}

void FocusParking::parkOn(QWidget* focused)
{
    // The ring has to be read before the focus moves: the FocusOut sent by setFocus below clears
    // the tracker's flag. A control with no tracker among its direct children counts as having no
    // ring.
    _ring = false;
    for (QObject* child : focused->children()) {
        if (auto* tracker = dynamic_cast<KeyboardFocus*>(child)) {
            _ring = tracker->shown();
        }
    }
    _view->setFocus(Qt::OtherFocusReason);
}

void FocusParking::takeOver(QWidget* from, QWidget* control)
{
    QWidget* focused = QApplication::focusWidget();
    if (!_view || !from || !focused || (focused != from && !from->isAncestorOf(focused))) {
        return;
    }
    _parked = control;
    // No control has an empty kind: without one, the first usable control takes it.
    _identity = control ? identityOf(control) : QStringLiteral("\n");
    parkOn(focused);
    // restore() gives up unless the view holds the focus, so the view must be shown and enabled by
    // this point. A usable control gets the focus within this call; otherwise later restore()
    // calls try again.
    restore();
}

QWidget* FocusParking::twin() const
{
    // The control itself once it is usable again; after a rebuild, the usable one built in
    // its place.
    if (_parked) {
        // While the parked control lives, no other one is considered, even one with the same
        // identity. Once it is deleted the QPointer is null and the search below takes over.
        return usable(_parked) ? _parked.data() : nullptr;
    }
    for (QWidget* w : _view->findChildren<QWidget*>()) {
        if (usable(w) && identityOf(w) == _identity) {
            return w;
        }
    }
    return nullptr;
}

void FocusParking::restore()
{
    // The focus is no longer on the view, or nothing was parked: the record is dropped, so a later
    // call cannot pull the focus back.
    if (!_view || QApplication::focusWidget() != _view || _identity.isEmpty()) {
        _parked = nullptr;
        _identity.clear();
        return;
    }
    // The reason carries the ring over: KeyboardFocus shows it for a Tab reason and hides it for
    // the other.
    const Qt::FocusReason reason = _ring ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (QWidget* back = twin()) {
        // Cleared before the focus moves, as setFocus runs focus handlers at once and one that
        // calls restore() again should find nothing parked.
        _parked = nullptr;
        _identity.clear();
        back->setFocus(reason);
        return;
    }
    // Still there (busy or hidden for a while), or built again but not usable yet: the focus
    // waits.
    bool waits = !_parked.isNull();
    for (QWidget* w : _view->findChildren<QWidget*>()) {
        waits = waits || (w->isVisible() && identityOf(w) == _identity);
    }
    if (waits) {
        return;
    }
    // The focus chain is a ring through the whole window, hence the ancestor check and the stop on
    // coming back to the view. In a RovingFocus group only the current item has the Tab policy, so
    // the others are passed over.
    for (QWidget* w = _view->nextInFocusChain(); w && w != _view; w = w->nextInFocusChain()) {
        if (_view->isAncestorOf(w) && usable(w) && (w->focusPolicy() & Qt::TabFocus)) {
            // Only the identity needs clearing: a parked control still alive would have returned
            // above as waiting.
            _identity.clear();
            w->setFocus(reason);
            return;
        }
    }
    // Nothing in the view can take it yet: it waits there for the next change.
}

void swapShown(FocusParking& parking, QBoxLayout* layout, QWidget* shown, QWidget* next, int stretch)
{
    // Must come before hide(), which would make Qt move the focus out of the old widget by itself.
    parking.park();
    if (shown) {
        shown->hide();
        layout->removeWidget(shown);
        shown->deleteLater();
    }
    layout->addWidget(next, stretch);
    // Shown now rather than when the layout gets to it, so that the focus can go to it.
    next->show();
    // The old control lives until its deferred deletion; without this call it would still count as
    // parked, and restore() would wait for it instead of looking in the new widget.
    parking.replaced();
    parking.restore();
}

namespace {

class ThemeRepaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isThemeChange(event)) {
            static_cast<QWidget*>(watched)->update();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The filter is a child of the widget and goes with it. The cast in the filter relies on its being
// installed on widgets only.
void repaintOnThemeChange(QWidget* widget) { widget->installEventFilter(new ThemeRepaint(widget)); }

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Linear per channel, alpha included: from 0.2 to 0.6 at t = 0.25 gives 0.3.
    auto ch = [t](float a, float b) { return a + (b - a) * t; };
    QColor out;
    out.setRgbF(ch(from.redF(), to.redF()), ch(from.greenF(), to.greenF()), ch(from.blueF(), to.blueF()),
                ch(from.alphaF(), to.alphaF()));
    return out;
}

QColor withAlphaScaled(QColor c, qreal factor)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * factor, 0.0, 1.0)));
    return c;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto luminance = [&channel](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. Black and
    // white give (1 + 0.05) / (0 + 0.05) = 21. Alpha plays no part.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor focusMarkColor(const HalvoColors& c)
{
    QColor mark = c.focusRing;
    mark.setAlpha(255);
    // At least 3:1 against every fill a control sits on; the light theme's accent is a
    // little short of it on its grey fills, so it is drawn a shade towards the text colour.
    auto weakest = [&c](const QColor& m) {
        // No ratio exceeds 21, so the first fill always sets the real minimum.
        double least = 21;
        for (const QColor& fill : {c.background, c.surface, c.surfaceRaised, c.surfaceHigh}) {
            least = std::min(least, contrastRatio(m, fill));
        }
        return least;
    };
    const QColor base = mark;
    // Each step mixes from the base colour, not from the last result, so step 3 is 30 % text
    // colour. The loop aims a little above 3:1 and ends at step 10 with the text colour itself,
    // whether or not that reaches 3.2.
    for (int step = 1; step <= 10 && weakest(mark) < 3.2; ++step) {
        mark = mix(base, c.textPrimary, step / 10.0);
    }
    return mark;
}

void paintFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width)
{
    // The outer radius grows with the band to keep its width even round the corners: radius 8 and
    // width 2 give 10 outside and 8 inside. Subtracting the inner path leaves the pixels within
    // the shape untouched.
    QPainterPath ring = roundedPath(shape.adjusted(-width, -width, width, width), radius + width);
    ring = ring.subtracted(roundedPath(shape, radius));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ring, color);
    p.restore();
}

void paintFocusGap(QPainter& p, const QRectF& shape, qreal radius, const QColor& gap)
{
    paintInnerFocusRing(p, shape, radius, gap, 1);
}

void paintInnerFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width)
{
    // The shape is shrunk by the width and the ring grows back out to the original edge: radius 8
    // and width 2 give an inner radius of 6 and an outer one of 8.
    paintFocusRing(p, shape.adjusted(width, width, -width, -width), std::max(0.0, radius - width), color, width);
}

bool isKeyboardFocusReason(Qt::FocusReason reason)
{
    // Arrow keys within a group count as well, since RovingFocus::focusItem() passes the Tab
    // reason.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

namespace {

class ReturnClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An accepted override makes Qt deliver the key as a normal press: Return and Enter are
        // then handled below, Space by the button itself.
        if (event->type() == QEvent::ShortcutOverride && isActivationPress(static_cast<QKeyEvent*>(event))) {
            // Before any shortcut of the same key (a dialog's Return submits): the focused
            // control takes it.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
                auto* button = static_cast<QAbstractButton*>(watched);
                // Holding the key down clicks once. Repeats and presses on a disabled button are
                // still swallowed below, so they do not reach a dialog.
                if (!key->isAutoRepeat() && button->isEnabled()) {
                    button->click();
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void clickOnReturn(QAbstractButton* button) { button->installEventFilter(new ReturnClicks(button)); }

bool isActivationKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isActivationPress(const QKeyEvent* event)
{
    return isActivationKey(event->key()) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

RovingFocus::RovingFocus(QObject* parent) : QObject(parent) {}

void RovingFocus::setItems(const QList<QWidget*>& items, int current)
{
    // Items left out of the new list must stop reporting here. Entries may be null, as an item can
    // be destroyed while listed; the new items themselves must not be.
    for (const QPointer<QWidget>& old : _items) {
        if (old) {
            old->removeEventFilter(this);
        }
    }
    _items.clear();
    for (QWidget* item : items) {
        _items << item;
        item->installEventFilter(this);
    }
    makeCurrent(current >= 0 && current < _items.size() ? current : 0);
}

void RovingFocus::makeCurrent(int index)
{
    _current = index;
    for (int i = 0; i < _items.size(); ++i) {
        if (_items.at(i)) {
            // Replaces whatever focus policy the item had, and leaves exactly one living item at
            // most in the Tab chain.
            _items.at(i)->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

void RovingFocus::focusItem(int index)
{
    if (index < 0 || index >= _items.size() || !_items.at(index)) {
        return;
    }
    // The FocusIn that follows does the same, but an item that is hidden gets none at this moment,
    // and Tab should still land on it later.
    makeCurrent(index);
    // As Tab would: the ring shows.
    _items.at(index)->setFocus(Qt::TabFocusReason);
}

bool RovingFocus::eventFilter(QObject* watched, QEvent* event)
{
    const int index = _items.indexOf(qobject_cast<QWidget*>(watched));
    if (index < 0) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        makeCurrent(index);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return QObject::eventFilter(watched, event);
        }
        // Stays -1 for keys that are not navigation, which then go on to the item.
        int next = -1;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: next = std::max(0, index - 1); break;
        case Qt::Key_Down:
        case Qt::Key_Right: next = std::min(int(_items.size()) - 1, index + 1); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = int(_items.size()) - 1; break;
        default: break;
        }
        if (next >= 0) {
            // At either end the clamped index equals the present one: with five items, Down on
            // index 4 gives min(4, 5) = 4. Nothing moves, yet the key is consumed, so it does not
            // scroll or move something around the group.
            if (next != index) {
                focusItem(next);
                if (_onMoved) {
                    _onMoved(next);
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool isThemeChange(const QEvent* event)
{
    return event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
}

namespace {

qreal digitCell(const QFontMetricsF& fm)
{
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) {
        widest = std::max(widest, fm.horizontalAdvance(QChar::fromLatin1(c)));
    }
    return widest;
}

} // namespace

qreal tabularTextWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    qreal width = 0;
    for (const QChar c : text) {
        // Characters are measured one by one, without kerning, exactly as drawTabularText()
        // advances, so both agree on the width. With a digit cell of 8 and a point of 3, 1.5 takes
        // 8 + 3 + 8 = 19.
        width += c.isDigit() ? cell : fm.horizontalAdvance(c);
    }
    return width;
}

void drawTabularText(QPainter& p, const QRectF& rect, Qt::Alignment align, const QString& text)
{
    const QFontMetricsF fm(p.font());
    const qreal cell = digitCell(fm);
    const qreal width = tabularTextWidth(p.font(), text);
    qreal x = rect.left();
    // Only the horizontal flags count; the text is centred vertically whatever the alignment says.
    if (align & Qt::AlignRight) {
        x = rect.right() - width;
    } else if (align & Qt::AlignHCenter) {
        x = rect.center().x() - width / 2;
    }
    // Centres the span from ascent to descent: with ascent 12, descent 4 and a centre at 20 the
    // baseline is 24, and the text reaches from 12 to 28.
    const qreal baseline = rect.center().y() + (fm.ascent() - fm.descent()) / 2;
    for (const QChar c : text) {
        const qreal advance = fm.horizontalAdvance(c);
        if (c.isDigit()) {
            // A narrow digit sits in the middle of its cell: advance 5 in a cell of 8 starts 1.5
            // further right.
            p.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            p.drawText(QPointF(x, baseline), QString(c));
            x += advance;
        }
    }
}

// To be applied once only: R&D becomes R&&D, and a second pass would double both signs again.
QString escapeMnemonic(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // Escaped inside a tag it is read as rich text whose entities stand for what was written,
    // spaces and line breaks included.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(text.toHtmlEscaped());
}

void paintRoundedBox(QPainter& p, const QRectF& area, const QColor& fill, const QColor& outline, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outline.isValid() ? QPen(outline, 1) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    // The pen straddles the path, so an area from 0 to 20 is drawn from 0.5 to 19.5 and the stroke
    // covers 0 to 1 and 19 to 20. Without an outline the fill uses the full area.
    p.drawRoundedRect(outline.isValid() ? area.adjusted(0.5, 0.5, -0.5, -0.5) : area, radius, radius);
    p.restore();
}

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void retireWidget(QWidget*& widget)
{
    if (widget) {
        widget->hide();
        // Detached, it no longer turns up among the old parent's children while it waits for
        // deletion, and the parent's own end does not delete it.
        widget->setParent(nullptr);
        widget->deleteLater();
        widget = nullptr;
    }
}

} // namespace ostrim::detail
