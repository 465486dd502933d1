#include "shared/widgets/kit_accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/number_stepper.h"
#include "shared/widgets/pane_splitter.h"
#include "shared/widgets/segmented_control.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/splitter_handle.h"

namespace ostrim {

void setControlLabel(QWidget* control, const QString& label)
{
    if (!control || label.isEmpty()) {
        return;
    }
    if (auto* slider = qobject_cast<DesktopSlider*>(control)) {
        // The inner slider is what takes focus and what a screen reader lands on.
        slider->slider()->setAccessibleName(label);
    }
    if (control->accessibleName().isEmpty()) {
        control->setAccessibleName(label);
    }
}

namespace {
constexpr char kListRow[] = "ostrimListRow";
constexpr char kDecorative[] = "ostrimDecorative";
constexpr char kAlert[] = "ostrimAlert";
constexpr char kDialog[] = "ostrimDialog";
} // namespace

void markAsDialog(QWidget* view)
{
    detail::installKitAccessibility();
    view->setProperty(kDialog, true);
}

QString nameWithUnread(const QString& name, int count)
{
    if (count == 0) {
        return name;
    }
    return count < 0 ? QStringLiteral("%1, unread").arg(name) : QStringLiteral("%1, %2 unread").arg(name).arg(count);
}

void markAsAlert(QWidget* notice, const QString& text)
{
    detail::installKitAccessibility();
    notice->setProperty(kAlert, true);
    notice->setAccessibleName(text);
}

namespace {

void tellAlert(QWidget* notice)
{
    // The bridge carries no alert event: a reader presents an alert when it shows and when
    // its name changes, so both are told, with the alert for a bridge that carries it.
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    detail::tellReader(shown);
    QAccessibleEvent renamed(notice, QAccessible::NameChanged);
    detail::tellReader(renamed);
    QAccessibleEvent alert(notice, QAccessible::Alert);
    detail::tellReader(alert);
}

// A notice that is not on screen yet (its layer shows on the next turn) is told once it is.
class AlertOnShow : public QObject {
public:
    explicit AlertOnShow(QWidget* notice) : QObject(notice) { notice->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && static_cast<QWidget*>(watched)->isVisible()) {
            auto* notice = static_cast<QWidget*>(watched);
            notice->removeEventFilter(this);
            notice->setProperty("ostrimAlertWaits", false);
            deleteLater();
            if (detail::readerListening()) {
                tellAlert(notice);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void announceAlert(QWidget* notice, const QString& text)
{
    announce(notice, text);
    notice->setAccessibleName(text);
    if (notice->isVisible()) {
        if (detail::readerListening()) {
            tellAlert(notice);
        }
    } else if (!notice->property("ostrimAlertWaits").toBool()) {
        notice->setProperty("ostrimAlertWaits", true);
        new AlertOnShow(notice);
    }
}

namespace {

// How long after a key typed into a field the user still counts as typing: a notice waits
// that long after the last one, so a reader does not speak over each word.
constexpr int kTypingPauseMs = 1500;
// Notices held while the user types, the newest kept: more would be a speech nobody waits for.
constexpr int kMostHeld = 5;
// A notice told again within this is taken for the same one raised twice.
constexpr int kRepeatMs = 2000;
constexpr char kAnnouncerName[] = "ostrimAnnouncer";

bool editsText(QObject* o)
{
    if (auto* line = qobject_cast<QLineEdit*>(o)) {
        return !line->isReadOnly();
    }
    if (auto* text = qobject_cast<QTextEdit*>(o)) {
        return !text->isReadOnly();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(o)) {
        return !plain->isReadOnly();
    }
    return false;
}

// When the user last typed into a field, seen for the whole application; it goes with it.
class TypingWatch : public QObject {
public:
    static TypingWatch* instance()
    {
        static QPointer<TypingWatch> watch;
        if (!watch && qApp) {
            watch = new TypingWatch(qApp);
        }
        return watch;
    }

    // How long a notice waits still, 0 once the user is not typing.
    int waitMs() const
    {
        return _typed.isValid() ? int(std::max<qint64>(0, kTypingPauseMs - _typed.elapsed())) : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget*>(watched)->hasFocus()
            && editsText(watched)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // What writes or wipes text; Return (sending, signing in) ends the typing, and what
            // comes of it is to be heard at once.
            const QString text = key->text();
            // Up and Down in a one-line field walk the list it drives (the palette's): the
            // row they reach is to be heard at once too.
            const bool walks = qobject_cast<QLineEdit*>(watched) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || walks) {
                _typed.invalidate();
            } else if ((!text.isEmpty() && text.at(0).isPrint()) || key->key() == Qt::Key_Backspace
                       || key->key() == Qt::Key_Delete) {
                _typed.start();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit TypingWatch(QObject* app) : QObject(app) { app->installEventFilter(this); }

    QElapsedTimer _typed;
};

QString asSentence(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || QStringLiteral(".!?…:").contains(t.back())) {
        return t;
    }
    return t + QLatin1Char('.');
}

// The window's notification: a reader speaks a notification when it is told it shows, by its
// name, so each notice is told as this one shown again with the notice as its name. The widget
// itself never shows: shown, the toolkit would tell of it once more, nameless, and it would
// be one more thing on the screen for nothing.
class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* window) : QWidget(window)
    {
        setObjectName(QString::fromLatin1(kAnnouncerName));
        setFocusPolicy(Qt::NoFocus);
        _tell.setSingleShot(true);
        connect(&_tell, &QTimer::timeout, this, [this] { tell(); });
    }

    static Announcer* of(QWidget* context)
    {
        QWidget* window = context->window();
        auto* known = dynamic_cast<Announcer*>(
            window->findChild<QWidget*>(QString::fromLatin1(kAnnouncerName), Qt::FindDirectChildrenOnly));
        return known ? known : new Announcer(window);
    }

    void add(const QString& text, const QObject* stateOf)
    {
        const QString said = asSentence(text);
        if (stateOf) {
            for (qsizetype i = 0; i < _held.size(); ++i) {
                if (_held.at(i).stateOf == stateOf) {
                    _held.removeAt(i);
                    break;
                }
            }
        }
        // The same notice raised again at once (a banner shown twice over, a double press) is
        // heard once.
        const bool held = std::any_of(_held.cbegin(), _held.cend(), [&](const Held& h) { return h.text == said; });
        if (said.isEmpty() || held || (_lastTold.isValid() && _lastTold.elapsed() < kRepeatMs && _spoken == said)) {
            return;
        }
        _held.append({said, stateOf});
        while (_held.size() > kMostHeld) {
            _held.removeFirst();
        }
        // Notices of one turn are told together, after it.
        if (!_tell.isActive()) {
            _tell.start(TypingWatch::instance() ? TypingWatch::instance()->waitMs() : 0);
        }
    }

    const QString& spoken() const { return _spoken; }

private:
    void tell()
    {
        if (const int wait = TypingWatch::instance() ? TypingWatch::instance()->waitMs() : 0; wait > 0) {
            _tell.start(wait);
            return;
        }
        QStringList texts;
        for (const Held& h : std::as_const(_held)) {
            texts << h.text;
        }
        _spoken = texts.join(QLatin1Char(' '));
        _held.clear();
        _lastTold.start();
        if (!_spoken.isEmpty() && detail::readerListening()) {
            // A reader keeps the name it read of this notification until told it changed; without
            // this it would speak the notice before again.
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            detail::tellReader(renamed);
            QAccessibleEvent shown(this, QAccessible::ObjectShow);
            detail::tellReader(shown);
        }
    }

    struct Held {
        QString text;
        const QObject* stateOf; // compared only, never followed
    };
    QList<Held> _held;
    QString _spoken;
    QElapsedTimer _lastTold;
    QTimer _tell;
};

class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* a) : QAccessibleWidget(a, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<Announcer*>(widget())->spoken() : QString();
    }
};

} // namespace

void announce(QWidget* context, const QString& text, Announced kind)
{
    if (!context || text.trimmed().isEmpty() || !detail::readerListening()) {
        return;
    }
    detail::installKitAccessibility();
    TypingWatch::instance();
    Announcer::of(context)->add(text, kind == Announced::state ? context : nullptr);
}

void markDecorative(QAction* glyph)
{
    detail::installKitAccessibility();
    glyph->setProperty(kDecorative, true);
}

namespace {

// Draws the focus mark over a button the toolkit paints, after its own painting.
class FocusMarkOver : public QObject {
public:
    explicit FocusMarkOver(QWidget* owner) : QObject(owner), _focus(new detail::KeyboardFocus(owner))
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = static_cast<QWidget*>(watched);
        // A button that goes with its field's text (the clear button) hands the keyboard back
        // to the field, not on to the next control.
        if (event->type() == QEvent::Hide && w->hasFocus() && w->parentWidget()) {
            w->parentWidget()->setFocus(Qt::OtherFocusReason);
        }
        if (event->type() != QEvent::Paint || _painting || !_focus->shown()) {
            return QObject::eventFilter(watched, event);
        }
        _painting = true;
        QCoreApplication::sendEvent(w, event);
        _painting = false;
        QPainter p(w);
        detail::paintInnerFocusRing(p, QRectF(w->rect()), 4, detail::focusMarkColor(HalvoColorsContext::colors(w)));
        return true;
    }

private:
    detail::KeyboardFocus* _focus;
    bool _painting = false;
};

} // namespace

void makeFieldActionFocusable(QAction* action)
{
    // The field's button for the action (the toolkit's own actions, as the clear button's,
    // know only their button).
    QList<QToolButton*> buttons;
    for (QObject* host : action->associatedObjects()) {
        if (auto* field = qobject_cast<QLineEdit*>(host)) {
            buttons += field->findChildren<QToolButton*>();
        } else if (auto* button = qobject_cast<QToolButton*>(host)) {
            buttons << button;
        }
    }
    for (QToolButton* button : std::as_const(buttons)) {
        if (button->defaultAction() == action && button->focusPolicy() == Qt::NoFocus) {
            button->setFocusPolicy(Qt::TabFocus);
            detail::clickOnReturn(button);
            new FocusMarkOver(button);
        }
    }
}

void markDrivenBy(QWidget* list, QWidget* field) { list->setProperty("ostrimDrivenBy", QVariant::fromValue<QObject*>(field)); }

QWidget* drivenBy(const QWidget* list) { return qobject_cast<QWidget*>(list->property("ostrimDrivenBy").value<QObject*>()); }

void markAsListRow(QWidget* row)
{
    detail::installKitAccessibility();
    row->setProperty(kListRow, true);
}

namespace detail {

namespace {

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(KitSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        DesktopSlider* d = owner();
        if (t == QAccessible::Value && d) {
            return d->labelText();
        }
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty() && d) {
            s = d->accessibleName();
        }
        return s;
    }

    // The caller's range, not the slider's integer steps.
    QVariant currentValue() const override
    {
        DesktopSlider* d = owner();
        return d ? std::clamp(d->value(), d->minimum(), std::max(d->minimum(), d->maximum())) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override
    {
        // Moved as a user would move it: the owner decides through onChanged.
        if (DesktopSlider* d = owner()) {
            d->moveTo(value.toDouble());
        }
    }
    QVariant maximumValue() const override { return owner() ? owner()->maximum() : QVariant(); }
    QVariant minimumValue() const override { return owner() ? owner()->minimum() : QVariant(); }
    QVariant minimumStepSize() const override
    {
        DesktopSlider* d = owner();
        if (!d || !d->divisions()) {
            return 0.0;
        }
        return (d->maximum() - d->minimum()) / *d->divisions();
    }

private:
    DesktopSlider* owner() const { return qobject_cast<DesktopSlider*>(widget()->parentWidget()); }
};

// A select is announced by what it sets (the row's label) with the option it shows as its
// value, as a drop-down list is.
class SelectAccessible : public QAccessibleWidget {
public:
    explicit SelectAccessible(SelectField* field) : QAccessibleWidget(field, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return field()->shownText();
        }
        if (t == QAccessible::Name) {
            const QString name = field()->accessibleName();
            return name.isEmpty() ? field()->shownText() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = field()->optionMenu() != nullptr;
        s.collapsed = !s.expanded;
        s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return field()->isEnabled() ? QStringList{showMenuAction(), pressAction()} : QStringList();
    }
    void doAction(const QString& action) override
    {
        if ((action == showMenuAction() || action == pressAction()) && field()->isEnabled() && !field()->optionMenu()) {
            field()->openMenu();
        }
    }

private:
    SelectField* field() const { return static_cast<SelectField*>(widget()); }
};

class StepperAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(NumberStepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? stepper()->valueText() : QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return stepper()->value(); }
    void setCurrentValue(const QVariant& value) override { stepper()->moveTo(value.toInt()); }
    QVariant maximumValue() const override { return stepper()->maximum(); }
    QVariant minimumValue() const override { return stepper()->minimum(); }
    QVariant minimumStepSize() const override { return stepper()->step(); }

private:
    NumberStepper* stepper() const { return static_cast<NumberStepper*>(widget()); }
};

// The splitter's hit area is what takes the focus: a slider over the width of the pane beside it.
class SplitterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SplitterAccessible(SplitterHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        PaneSplitter* s = splitter();
        if (t == QAccessible::Name) {
            const QString name = s ? s->accessibleName() : QString();
            return name.isEmpty() ? QStringLiteral("Pane width") : name;
        }
        if (t == QAccessible::Value && s) {
            return QStringLiteral("%1 px").arg(std::lround(s->value()));
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return splitter() ? splitter()->value() : QVariant(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (PaneSplitter* s = splitter()) {
            s->requestWidth(value.toDouble());
        }
    }
    QVariant maximumValue() const override { return splitter() ? splitter()->maximum() : QVariant(); }
    QVariant minimumValue() const override { return splitter() ? splitter()->minimum() : QVariant(); }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    PaneSplitter* splitter() const { return static_cast<SplitterHandle*>(widget())->splitter(); }
};

// A segment is one choice of several, as a radio button is (the toolkit takes a checkable
// button for a check box).
class SegmentAccessible : public QAccessibleWidget {
public:
    explicit SegmentAccessible(Segment* segment) : QAccessibleWidget(segment, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<Segment*>(widget())->isChecked();
        return s;
    }
    QStringList actionNames() const override { return widget()->isEnabled() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && widget()->isEnabled()) {
            static_cast<Segment*>(widget())->click();
        }
    }
};

QAccessibleInterface* kitFactory(const QString&, QObject* object)
{
    if (auto* handle = qobject_cast<SplitterHandle*>(object)) {
        return new SplitterAccessible(handle);
    }
    if (auto* slider = qobject_cast<KitSlider*>(object)) {
        return new SliderAccessible(slider);
    }
    if (auto* stepper = qobject_cast<NumberStepper*>(object)) {
        return new StepperAccessible(stepper);
    }
    if (auto* select = qobject_cast<SelectField*>(object)) {
        return new SelectAccessible(select);
    }
    if (auto* segment = qobject_cast<Segment*>(object)) {
        return new SegmentAccessible(segment);
    }
    if (auto* tool = qobject_cast<QToolButton*>(object);
        tool && tool->defaultAction() && tool->defaultAction()->property(kDecorative).toBool()) {
        return new QAccessibleWidget(tool, QAccessible::Graphic);
    }
    if (auto* announcer = dynamic_cast<Announcer*>(object)) {
        return new AnnouncerAccessible(announcer);
    }
    if (object && object->isWidgetType() && object->property(kDialog).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
    if (object && object->isWidgetType() && object->property(kAlert).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    }
    if (object && object->isWidgetType() && object->property(kListRow).toBool()) {
        return new NamedOnceAccessible(static_cast<QWidget*>(object), QAccessible::ListItem);
    }
    return nullptr;
}

} // namespace

QString NamedOnceAccessible::text(QAccessible::Text t) const
{
    const QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Description && s.trimmed() == QAccessibleWidget::text(QAccessible::Name).trimmed()) {
        return {};
    }
    return s;
}

PaintedItems::~PaintedItems() { clear(); }

QAccessibleInterface* PaintedItems::item(quint64 key, const std::function<QAccessibleInterface*()>& make)
{
    if (const auto it = _ids.constFind(key); it != _ids.cend()) {
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it)) {
            return known;
        }
    }
    QAccessibleInterface* made = make();
    if (!made) {
        return nullptr;
    }
    _ids.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

void PaintedItems::clear()
{
    const QList<QAccessible::Id> ids = _ids.values();
    _ids.clear();
    for (QAccessible::Id id : ids) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QWindow* PaintedItemAccessible::window() const
{
    return _owner && _owner->window() ? _owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedItemAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) {
            return c;
        }
    }
    return nullptr;
}

int PaintedItemAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (this->child(i) == child) {
            return i;
        }
    }
    return -1;
}

void* PaintedItemAccessible::interface_cast(QAccessible::InterfaceType t)
{
    return t == QAccessible::ActionInterface && hasActions() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QRect PaintedItemAccessible::onScreen(const QWidget* area, const QRect& r)
{
    return QRect(area->mapToGlobal(r.topLeft()), r.size());
}

QAccessibleInterface* PaintedItemAccessible::parent() const
{
    return _owner ? QAccessible::queryAccessibleInterface(_owner.data()) : nullptr;
}

QAccessible::State PaintedItemAccessible::itemState(const QWidget* area, const QRect& r, bool current) const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.focusable = true;
    s.focused = _owner->hasFocus() && current;
    s.offscreen = !area->rect().intersects(r);
    return s;
}

int PaintedListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (item(i) == child) {
            return i;
        }
    }
    return -1;
}

QAccessibleInterface* PaintedListAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* it = item(i);
        if (QAccessibleInterface* inner = it->childAt(x, y)) {
            return inner;
        }
        if (it->rect().contains(x, y)) {
            return it;
        }
    }
    return nullptr;
}

void announceFocus(QAccessibleInterface* item)
{
    // Nothing to tell when nothing is focused (an empty list).
    if (item && readerListening()) {
        QAccessibleEvent focused(item, QAccessible::Focus);
        tellReader(focused);
    }
}

void announceFocusAfterEntry(QWidget* list, std::function<QAccessibleInterface*()> current)
{
    if (!readerListening()) {
        return;
    }
    QTimer::singleShot(0, list, [guard = QPointer<QWidget>(list), current = std::move(current)] {
        if (guard && guard->hasFocus()) {
            announceFocus(current());
        }
    });
}

namespace {
std::function<void(QAccessibleEvent*)>& readerWatcher()
{
    static std::function<void(QAccessibleEvent*)> watcher;
    return watcher;
}
} // namespace

bool readerListening() { return QAccessible::isActive() || bool(readerWatcher()); }

void tellReader(QAccessibleEvent& event)
{
    if (readerWatcher()) {
        readerWatcher()(&event);
    }
    QAccessible::updateAccessibility(&event);
}

void setReaderWatcher(std::function<void(QAccessibleEvent*)> watcher) { readerWatcher() = std::move(watcher); }

void installAccessibleFactory(QAccessibleInterface* (*factory)(const QString& key, QObject* object))
{
    static QList<QAccessible::InterfaceFactory> installed;
    if (!installed.contains(factory)) {
        installed << factory;
        QAccessible::installFactory(factory);
    }
}

void installKitAccessibility() { installAccessibleFactory(kitFactory); }

} // namespace detail

} // namespace ostrim
