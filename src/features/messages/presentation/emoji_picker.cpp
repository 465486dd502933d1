/*
 * Lets the user find an emoji by category or by search and hands it to a callback. EmojiPicker
 * holds the category and the tone; the bar and the tone button read them from it while painting,
 * so they have to be updated after a change. refresh() decides what the grid lists: a search
 * first, else the recent emoji, else a catalogue group. A grid choice and Return in the search
 * both end in pick(), which remembers the emoji before calling back. The dialog version closes
 * itself first and passes the emoji on afterwards.
 */
#include "features/messages/presentation/emoji_picker.h"

#include <QAction>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/router/dialog_host.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/messages/presentation/message_document.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/hover_index.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace detail {

namespace {

} // namespace

EmojiGrid::EmojiGrid(QWidget* parent) : PaintedList(parent)
{
    // The grid fills no background of its own, so the surface painted by the picker shows through.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // The emoji's 28 pixels and 8 of room give 36. This comes before the scroll step, which is
    // worked out from cellSize().
    setColumns(kColumns, kEmojiSize + 8);
    verticalScrollBar()->setSingleStep(cellSize() / 2);
    setAccessibleName(QStringLiteral("Emoji"));
}

// The value carries the chosen tone, while the name is the entry's own. The name is read without a
// range check, so the index must be that of an existing entry.
QString EmojiGrid::rowText(int index, QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return _entries.at(index).name;
    case QAccessible::Value:
        return shownAt(index);
    default:
        return {};
    }
}

// Replaces the list and goes back to the top. The entries are stored before setRows(), so that
// anything it reads is already the new list. With the focus in the grid the first cell becomes the
// current one; otherwise -1 leaves none.
void EmojiGrid::setEntries(QList<EmojiEntry> entries, const QString& emptyText)
{
    _entries = std::move(entries);
    _emptyText = emptyText;
    verticalScrollBar()->setValue(0);
    setRows(int(_entries.size()), hasFocus() ? 0 : -1);
}

// A repaint is enough: the entries stay untoned and shownAt() applies the tone each time it is
// read.
void EmojiGrid::setTone(int tone)
{
    _tone = tone;
    viewport()->update();
}

// An index out of range gives an empty string, which pick() ignores. Return in a search that found
// nothing relies on this, as it asks for cell 0 of an empty grid.
QString EmojiGrid::shownAt(int index) const
{
    return index >= 0 && index < _entries.size() ? _entries.at(index).withTone(_tone) : QString();
}

void EmojiGrid::paintUnder(QPainter& p, const QRect&)
{
    if (_entries.isEmpty()) {
        p.setFont(AppTypography::font(TextStyle::bodyMedium));
        p.setPen(HalvoColorsContext::colors(this).textMuted);
        p.drawText(viewport()->rect(), Qt::AlignCenter, _emptyText);
    }
}

void EmojiGrid::paintRow(QPainter& p, int i, const QRect& cell)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = withColorEmoji(AppTypography::font(TextStyle::bodyLarge));
    f.setFamilies({QStringLiteral("Noto Color Emoji")});
    // 24 pixels, so the glyph keeps clear of the edges of its cell of 36.
    f.setPixelSize(kEmojiSize - 4);
    if (i == hoveredRow()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.hoverOverlay);
        p.drawRoundedRect(QRectF(cell).adjusted(2, 2, -2, -2), 6, 6);
    }
    p.setFont(f);
    p.setPen(c.textPrimary);
    p.drawText(cell, Qt::AlignCenter, shownAt(i));
    // Drawn last, so the mark lies over the hover fill and the emoji.
    if (i == currentRow() && hasFocus()) {
        paintFocusMark(p, QRectF(cell).adjusted(1, 1, -1, -1), 6, focusMarkColor(c, c.surface, c.surface));
    }
}

// Shows the name of the emoji under the pointer. The cell's rectangle goes along, so the tip
// disappears once the pointer leaves that cell. The name is escaped because a tooltip would read
// markup in it as rich text.
bool EmojiGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = rowAt(help->pos());
        if (i >= 0) {
            QToolTip::showText(help->globalPos(), _entries.at(i).name.toHtmlEscaped(), viewport(), rowRect(i));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return PaintedList::viewportEvent(event);
}

} // namespace detail

// The tabs: recent emoji, then one per group. One stop of the Tab chain; Left and Right (Home
// and End) choose the tab beside (at the ends), as a click does.
class EmojiPicker::CategoryBar : public QWidget {
public:
    explicit CategoryBar(EmojiPicker* picker);
    ~CategoryBar() override;
    // The recent tab comes before the groups, so tab i stands for group i - 1 and the highest
    // index equals the number of groups.
    int count() const { return int(emojiCatalog().size()) + 1; }
    QRect tab(int i) const
    {
        // The width stays fractional until it is multiplied, so rounding does not add up along the
        // bar. With ten tabs in 342 pixels a tab is 34.2 wide and the last starts at 307, where
        // whole widths of 34 would put it at 306.
        const qreal w = qreal(width()) / count();
        return QRect(int(i * w), 0, int(w), height());
    }
    static QString tabName(int i) { return i == 0 ? QStringLiteral("Recent") : emojiCatalog().at(i - 1).name; }
    int current() const { return _picker->category(); }
    // Used by the keys and by assistive tools. The index may lie one past either end, as from Left
    // on the first tab, and is clamped to stay there. The announcement follows the change, so it
    // names the new tab.
    void choose(int i)
    {
        _picker->setCategory(std::clamp(i, 0, count() - 1));
        detail::announceFocus(tabItem(current()));
    }
    QAccessibleInterface* tabItem(int i) const;
    QAccessibleInterface* currentTab() const { return tabItem(current()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < count(); ++i) {
            const QRect r = tab(i);
            const bool selected = i == _picker->category();
            const QString glyph = i == 0 ? QStringLiteral("history") : emojiCatalog().at(i - 1).glyph;
            if (i == _hover->index() && !selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(c.hoverOverlay);
                p.drawRoundedRect(QRectF(r).adjusted(3, 5, -3, -7), 6, 6);
            }
            Icons::paint(p, QRectF(r.center().x() - 10, r.top() + 8, 20, 20), glyph,
                         selected ? c.accent : c.textSecondary);
            // The bar takes the focus as a whole, so the focus mark goes on the selected tab, the
            // one the arrow keys start from.
            if (selected) {
                p.fillRect(QRectF(r.left() + 4, r.bottom() - 2, r.width() - 8, 2), c.accent);
                if (_focus->shown()) {
                    paintFocusMark(p, QRectF(r).adjusted(2, 3, -2, -5), 6, focusMarkColor(c, c.surface, c.surface));
                }
            }
        }
        // At the height of 40, r.bottom() is 39: the underline fills rows 37 and 38 and this
        // border row 39, so they do not cover each other.
        p.fillRect(QRectF(0, height() - 1, width(), 1), c.border);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Arrow keys on the keypad carry KeypadModifier, which is masked out so they work too.
        // With another modifier held, the key goes to the base class.
        if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (e->key()) {
            case Qt::Key_Left: choose(current() - 1); return;
            case Qt::Key_Right: choose(current() + 1); return;
            case Qt::Key_Home: choose(0); return;
            case Qt::Key_End: choose(count() - 1); return;
            default: break;
            }
        }
        QWidget::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        update();
        // Passes a function rather than an item, so the tab is looked up when the helper asks for
        // it.
        detail::announceFocusAfterEntry(this, [this] { return tabItem(current()); });
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release decides, not the press: a pointer dragged off the bar gives -1 and changes
        // nothing.
        const int i = indexAt(e->position().toPoint());
        if (i >= 0 && e->button() == Qt::LeftButton) {
            _picker->setCategory(i);
        }
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const int i = indexAt(help->pos());
            if (i >= 0) {
                QToolTip::showText(help->globalPos(), tabName(i).toHtmlEscaped(), this, tab(i));
            }
            return true;
        }
        return QWidget::event(e);
    }

private:
    // Gives -1 where no tab lies; painting, clicks, tooltips and hover share tab() for their
    // geometry.
    int indexAt(QPoint pos) const
    {
        for (int i = 0; i < count(); ++i) {
            if (tab(i).contains(pos)) {
                return i;
            }
        }
        return -1;
    }
    // Not owned: the picker is the bar's parent and so outlives it.
    EmojiPicker* _picker;
    detail::KeyboardFocus* _focus;
    detail::PaintedItems _items;
    detail::HoverIndex* _hover;
};

namespace {

// One tab of the category bar, selected while its category is shown.
class CategoryTabAccessible : public detail::PaintedItemAccessible {
public:
    CategoryTabAccessible(QWidget* bar, int index) : PaintedItemAccessible(bar), _index(index) {}

    // A reader may still hold this item after the bar has gone. The overrides that use bar() check
    // this first, and a new one must do the same.
    bool isValid() const override { return owner() != nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? EmojiPicker::CategoryBar::tabName(_index) : QString();
    }
    QRect rect() const override { return isValid() ? onScreen(bar(), bar()->tab(_index)) : QRect(); }
    QAccessible::State state() const override
    {
        if (!isValid()) {
            return itemState(nullptr, {}, false);
        }
        QAccessible::State s = itemState(bar(), bar()->tab(_index), bar()->current() == _index);
        s.selectable = true;
        s.selected = bar()->current() == _index;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid()) {
            bar()->choose(_index);
        }
    }

private:
    // The cast holds because tabItem() creates these items and passes its own CategoryBar as the
    // owner.
    EmojiPicker::CategoryBar* bar() const { return static_cast<EmojiPicker::CategoryBar*>(owner()); }
    int _index;
};

using CategoryBarAccessible = detail::PaintedListOf<EmojiPicker::CategoryBar, QAccessible::PageTabList,
                                                    &EmojiPicker::CategoryBar::count, &EmojiPicker::CategoryBar::tabItem,
                                                    &EmojiPicker::CategoryBar::currentTab>;

} // namespace

// The hover helper gets functions for its geometry, not rectangles, so it follows the bar's width
// as the layout sets it.
EmojiPicker::CategoryBar::CategoryBar(EmojiPicker* picker)
    : QWidget(picker), _picker(picker), _focus(new detail::KeyboardFocus(this)),
      _hover(new detail::HoverIndex(this, [this](QPoint pos) { return indexAt(pos); }, [this](int i) { return tab(i); }))
{
    detail::installAccessibleFactory(CategoryBarAccessible::factory);
    detail::repaintOnThemeChange(this);
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Emoji categories"));
}

EmojiPicker::CategoryBar::~CategoryBar() = default;

// Const, as the accessible list's template arguments are const getters, yet looking an item up can
// add it to _items; hence the casts. The tab's index is the key.
QAccessibleInterface* EmojiPicker::CategoryBar::tabItem(int i) const
{
    auto* self = const_cast<CategoryBar*>(this);
    return const_cast<detail::PaintedItems&>(_items).item(quint64(i), [self, i] { return new CategoryTabAccessible(self, i); });
}

namespace {

// The round skin-tone switch at the bottom: a hand in the chosen tone on the accent colour.
class ToneButton : public QWidget {
public:
    // Keeps no tone of its own: it asks `tone` at each paint, and EmojiPicker::setTone() updates
    // it after a change. Both functions are called unchecked, so neither may be empty.
    ToneButton(std::function<int()> tone, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), _tone(std::move(tone)), _onTap(std::move(onTap))
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Skin tone"));
        setAccessibleName(QStringLiteral("Skin tone"));
        // Space or Return takes the next tone, as a click does.
        KeyboardList::markRow(this, {.role = QAccessible::PushButton, .activate = [this] { _onTap(); }});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        static const QStringList hands{QStringLiteral("✋"), QStringLiteral("✋🏻"), QStringLiteral("✋🏼"),
                                       QStringLiteral("✋🏽"), QStringLiteral("✋🏾"), QStringLiteral("✋🏿")};
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QFont f = detail::withColorEmoji(AppTypography::font(TextStyle::bodyMedium));
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(c.onAccent);
        // Entry 0 is the hand without a tone, 1 to 5 run from the lightest to the darkest; the
        // clamp keeps the index within these six.
        p.drawText(rect(), Qt::AlignCenter, hands.value(std::clamp(_tone(), 0, 5)));
        if (KeyboardList::showsFocusMark(this)) {
            // Half the width, 15, as the radius makes the mark a circle like the button.
            paintFocusMark(p, QRectF(rect()), width() / 2.0, focusMarkColor(c, c.accent, c.surfaceRaised));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Letting go outside the button cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            _onTap();
        }
    }

private:
    std::function<int()> _tone;
    std::function<void()> _onTap;
};

} // namespace

// Builds the children from top to bottom. The bar, grid, search and tone button have no initial
// values in the class, so all must exist before the refresh() at the end, which reads the search
// and fills the grid.
EmojiPicker::EmojiPicker(state::Container& container, std::function<void(const QString&)> onPicked, QWidget* parent)
    : QWidget(parent), _container(container), _onPicked(std::move(onPicked))
{
    markAsDialog(this);
    detail::repaintOnThemeChange(this);
    setFixedSize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("Emoji picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 8);
    column->setSpacing(4);
    _bar = new CategoryBar(this);
    column->addWidget(_bar);
    _grid = new detail::EmojiGrid(this);
    column->addWidget(_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 4, 0);
    bottom->setSpacing(8);
    _search = new QLineEdit(this);
    _search->setPlaceholderText(QStringLiteral("Search"));
    _search->setAccessibleName(_search->placeholderText());
    _search->setClearButtonEnabled(true);
    // The toolkit draws its clear button without a name; the action it belongs to gives one.
    if (auto* clear = _search->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Clear"));
        makeFieldActionFocusable(clear);
    }
    bottom->addWidget(_search, 1);
    // Steps through the six tones and wraps: 0 to 5, then (5 + 1) % 6 is 0 again.
    _toneButton = new ToneButton([this] { return _tone; }, [this] { setTone((_tone + 1) % 6); }, this);
    bottom->addWidget(_toneButton);
    column->addLayout(bottom);
    // Opened, it takes typed letters in its search, as desktop pickers do; Down goes on to the
    // emoji found.
    _search->installEventFilter(this);
    // Asked for before the picker is on screen; Qt remembers it and gives the field the focus once
    // the window is active.
    _search->setFocus(Qt::OtherFocusReason);
    connect(_grid, &detail::EmojiGrid::picked, this, &EmojiPicker::pick);
    connect(_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Return in the search picks the best match, so a name typed is enough.
    connect(_search, &QLineEdit::returnPressed, this, [this] { pick(_grid->shownAt(0)); });
    refresh();
}

QWidget* EmojiPicker::categoryBar() const { return _bar; }

// Choosing a category ends a search, so the grid shows what the selected tab says. _category is
// set first because clear() emits textChanged, which runs refresh() at once and reads it. An empty
// field would emit nothing, so that case refreshes directly; either way the grid is filled once.
void EmojiPicker::setCategory(int category)
{
    _category = std::clamp(category, 0, int(emojiCatalog().size()));
    if (!_search->text().isEmpty()) {
        _search->clear(); // refreshes
    } else {
        refresh();
    }
    _bar->update();
}

// Leaves the entries alone, so changing the tone keeps the scroll position and any search.
void EmojiPicker::setTone(int tone)
{
    _tone = std::clamp(tone, 0, 5);
    _grid->setTone(_tone);
    _toneButton->update();
}

void EmojiPicker::refresh()
{
    // Trimmed, so a field holding just spaces counts as no search.
    const QString query = _search->text().trimmed();
    if (!query.isEmpty()) {
        _grid->setEntries(searchEmoji(query), QStringLiteral("No emoji found"));
        return;
    }
    if (_category == 0) {
        QList<EmojiEntry> recent;
        // Read once per refresh and not watched: an emoji picked now joins the grid when it is
        // next refreshed on this tab.
        for (const QString& e : _container.read(recentEmojiProvider.ref()).value()) {
            // The recent list holds bare strings, so the entry is made from the emoji itself, with
            // no name looked up.
            recent.append({e, e, {}});
        }
        _grid->setEntries(recent, QStringLiteral("No Recents"));
        return;
    }
    // Category 0 has returned above and setCategory() clamps the top, so the index lies within the
    // catalogue.
    _grid->setEntries(emojiCatalog().at(_category - 1).entries, {});
}

// The callback goes last because it may close the dialog that holds this picker; no member may be
// used after it.
void EmojiPicker::pick(const QString& emoji)
{
    if (emoji.isEmpty()) {
        return;
    }
    rememberEmoji(_container, emoji);
    if (_onPicked) {
        _onPicked(emoji);
    }
}

bool EmojiPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With no rows, Down stays with the search field, so the focus does not move into an empty
        // grid.
        if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && _grid->rowCount() > 0) {
            _grid->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EmojiPicker::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    // The half-pixel inset centres the 1-pixel border on whole pixels, which keeps it sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// The picker needs its callback before openDialog() can return the route, so the two share a
// pointer that is filled in afterwards. It turns null when the route is destroyed, hence the check
// before closing. The timer's function holds copies of the callback and the emoji and uses nothing
// of the picker, which may be gone by then.
void showEmojiPickerDialog(QWidget* context, state::Container& container, std::function<void(const QString&)> onPicked)
{
    auto route = std::make_shared<QPointer<DialogRoute>>();
    auto* picker = new EmojiPicker(container, [route, onPicked](const QString& emoji) {
        if (*route) {
            (*route)->close();
        }
        // After the dialog has gone, so whatever the choice does happens over the screen.
        QTimer::singleShot(0, [onPicked, emoji] {
            if (onPicked) {
                onPicked(emoji);
            }
        });
    });
    *route = openDialog(context, picker);
}

} // namespace ostrim
