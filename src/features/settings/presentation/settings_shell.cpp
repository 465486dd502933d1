/*
 * Builds the settings page: a navigation column with search, section list and log-out footer
 * beside the content of one section. The typed query, the chosen section and the width are its
 * inputs. A change of query or section goes through redraw(), which rebuilds the specs, works out
 * which sections are listed and which one is in effect, and then rebuilds the navigation and the
 * content from that result. Crossing the width limit rebuilds the navigation alone. Both rebuilds
 * replace their widgets, so they rely on redraw() having run first, and the navigation has to
 * carry the keyboard focus over to the new widgets.
 */
#include "features/settings/presentation/settings_shell.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/router/router_lookup.h"
#include "core/router/focus_region.h"
#include "core/router/settings_route.h"
#include "core/theme/icons.h"
#include "core/version/version.h"
#include "features/auth/auth_notifier.h"
#include "shared/widgets/settings_views.h"
#include "features/settings/settings_catalogue.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/roving_focus.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/widget_swap.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/pressable.h"

namespace ostrim {

namespace {

// Only spaces is no query: everything stays listed, without counts. Any other text is
// searched as typed.
QString shownQuery(const QString& text) { return text.trimmed().isEmpty() ? QString() : text; }

// The colour is fixed when the icon is made, which is why event() makes a new one after a theme
// change.
QIcon searchIcon(const HalvoColors& colors) { return Icons::icon(QStringLiteral("search_rounded"), colors.textMuted, 16); }

// One section in the navigation column: an item of the section list, selected while its
// section is shown.
class NavItem : public detail::Pressable {
public:
    // Selection, collapsed form and count are set for the item's lifetime; the shell replaces
    // items instead of updating them. An empty count means that no number is shown, either because
    // there is no query or because the column is collapsed.
    NavItem(const SectionMeta& meta, bool selected, bool collapsed, std::optional<int> count)
        : Pressable(QAccessible::ListItem), _meta(meta), _selected(selected), _collapsed(collapsed), _count(count)
    {
        setObjectName(QStringLiteral("nav:") + meta.title);
        setAccessibleName(meta.title);
        if (count) {
            setAccessibleDescription(*count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(*count));
        }
        // The checked state reports the selection to the outside, while paintEvent() goes by
        // _selected.
        setCheckable(true);
        setChecked(selected);
        setFixedHeight(34);
        setAttribute(Qt::WA_Hover);
        // The collapsed item paints its icon alone, so the tooltip has to supply the title.
        if (collapsed) {
            setToolTip(detail::plainToolTip(meta.title));
        }
        _hover = new detail::Tween(this);
    }
    QSize sizeHint() const override { return {_collapsed ? 40 : 196, 34}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fade starts from the overlay's own colour at zero alpha, so hovering changes the
        // opacity without passing through another hue.
        QColor clear = c.hoverOverlay;
        clear.setAlpha(0);
        const QColor bg = _selected ? c.surfaceHigh : detail::mix(clear, c.hoverOverlay, _hover->value());
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        const QColor fg = _selected ? c.textPrimary : c.textSecondary;
        if (_collapsed) {
            Icons::paint(p, QRectF(rect()).adjusted(9, 8, -9, -8), _meta.icon, fg);
            paintFocusMark(p, QRectF(rect()), 6);
            return;
        }
        Icons::paint(p, QRectF(10, 8, 18, 18), _meta.icon, fg);
        QFont f = AppTypography::font(TextStyle::bodyMedium);
        if (_selected) {
            f.setWeight(QFont::DemiBold);
        }
        p.setFont(f);
        // The right edge left for the title. In an item 200 px wide it starts at 190; a count 14
        // px wide is drawn from 176 to 190 and moves the edge to 168, so the title gets 132 px
        // from x 36 and is elided beyond that.
        int right = width() - 10;
        if (_count) {
            QFont cf = AppTypography::font(TextStyle::labelSmall);
            p.setFont(cf);
            p.setPen(c.accent);
            const QString digits = QString::number(*_count);
            const int w = QFontMetrics(cf).horizontalAdvance(digits);
            p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, digits);
            right -= w + 8;
            p.setFont(f);
        }
        p.setPen(fg);
        const QRect textBox(36, 0, right - 36, height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(_meta.title, Qt::ElideRight, textBox.width()));
        paintFocusMark(p, QRectF(rect()), 6);
    }
    void enterEvent(QEnterEvent* e) override
    {
        // The base handler is called too, so that Pressable's own reaction to the pointer is kept
        // alongside the fade.
        _hover->animateTo(1);
        Pressable::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        _hover->animateTo(0);
        Pressable::leaveEvent(e);
    }

private:
    detail::Tween* _hover;
    SectionMeta _meta;
    bool _selected;
    bool _collapsed;
    std::optional<int> _count;
};

// The "esc" chip that closes the page.
detail::PressableChip* newEscChip()
{
    detail::ChipLook look;
    look.outline = Tint::of(&HalvoColors::border);
    look.font = AppTypography::font(TextStyle::labelSmall);
    auto* chip = new detail::PressableChip(QStringLiteral("esc"), look);
    chip->setObjectName(QStringLiteral("escChip"));
    chip->setToolTip(QStringLiteral("Close settings"));
    // The visible text names the key, so the action has to be given separately for assistive
    // tools.
    chip->setAccessibleName(QStringLiteral("Close settings"));
    chip->setFixedSize(32, 20);
    return chip;
}

// "Log out" as a line of danger-coloured text with its icon.
class LogOutLine : public detail::Pressable {
public:
    static constexpr int kInset = 6;

    LogOutLine()
    {
        setObjectName(QStringLiteral("logOut"));
        setAccessibleName(QStringLiteral("Log out"));
        setFixedHeight(28);
    }
    QSize sizeHint() const override { return {180, 28}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor danger = HalvoColorsContext::colors(this).danger;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Icons::paint(p, QRectF(kInset, 5, 18, 18), QStringLiteral("logout_rounded"), danger);
        p.setPen(danger);
        p.setFont(AppTypography::font(TextStyle::labelLarge));
        // The text begins at 32: the inset of 6, the 18 px icon and a gap of 8. The inset also
        // leaves room for the focus mark around the line.
        p.drawText(QRect(kInset + 26, 0, width() - kInset - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Log out"));
        paintFocusMark(p, QRectF(rect()), 6);
    }
};

// Paints the column's surface and a 1 px line down its right edge. The layout put into it needs a
// right margin of 1, or its children would cover that line.
class NavColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(width() - 1, 0, 1, height()), c.border);
    }
};

// A part built anew is shown at once, not on the next turn, so that the keyboard can land on
// it right away (the focus moves on to a rebuilt list; Tab passes hidden widgets by).
void showNow(QWidget* part)
{
    // Under a hidden parent nothing needs doing, since the part appears together with it; this is
    // the case while the constructor draws for the first time.
    if (part->parentWidget() && part->parentWidget()->isVisible()) {
        part->show();
    }
}

} // namespace

SettingsShell::SettingsShell(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("settingsShell"));
    // It takes the focus when it opens (so its keys work at once) but is no stop of the Tab
    // chain: Tab goes between the search field, the section list and the page's controls.
    setFocusPolicy(Qt::ClickFocus);
    _navFocus = new detail::RovingFocus(this);
    // The router is looked up when the page closes, not now, while the shell is still being built.
    // Without a router, closing does nothing.
    _onClose = [this] {
        if (Router* router = routerFor(this)) {
            closeSettings(*router);
        }
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    _nav = new NavColumn;
    _nav->setObjectName(QStringLiteral("settingsNav"));
    _navColumn = new QVBoxLayout(_nav);
    _navColumn->setContentsMargins(0, 0, 1, 0);
    _navColumn->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 12, 12);
    auto* title = new detail::TextLabel(QStringLiteral("Settings"), TextStyle::titleMedium);
    _navHeaderTitle = title;
    headerRow->addWidget(title, 1);
    auto* esc = newEscChip();
    connect(esc, &QAbstractButton::clicked, this, [this] { close(); });
    headerRow->addWidget(esc);
    _navColumn->addWidget(header);
    _navColumn->addWidget(new detail::Divider);

    // The search field is built once and never rebuilt, so typing keeps its focus and cursor.
    _searchBox = new QWidget;
    auto* searchRow = new QHBoxLayout(_searchBox);
    searchRow->setContentsMargins(12, 10, 12, 6);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("settingsSearch"));
    _search->setPlaceholderText(QStringLiteral("Search settings"));
    _search->setAccessibleName(_search->placeholderText());
    _search->setClearButtonEnabled(false);
    _searchIcon = _search->addAction(searchIcon(HalvoColorsContext::colors(this)), QLineEdit::LeadingPosition);
    markDecorative(_searchIcon);
    detail::centreSideIcons(_search);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The stored query differs from the field's text when that is blank: two spaces give an
        // empty query, so the full page stays.
        _query = shownQuery(text);
        redraw();
    });
    searchRow->addWidget(_search);
    _navColumn->addWidget(_searchBox);

    auto* listHost = new QWidget;
    _navList = new QVBoxLayout(listHost);
    _navList->setContentsMargins(8, 8, 8, 8);
    _navList->setSpacing(0);
    // Keeps the items at the top. rebuildNav() inserts the list at index 0, so this stretch
    // remains below it.
    _navList->addStretch(1);
    // The focus goes to its items, which it keeps in view.
    _navScroll = detail::bareScrollArea(listHost);
    _navFocus->setOnMoved([this](int) {
        if (QWidget* item = QApplication::focusWidget()) {
            _navScroll->ensureWidgetVisible(item);
        }
    });
    _navColumn->addWidget(_navScroll, 1);
    _navColumn->addWidget(new detail::Divider);
    row->addWidget(_nav);

    // The column and the content keep the keyboard when what it was on goes away (the page
    // is rebuilt as the query changes): it never jumps across to the other, nor to the chip.
    markFocusRegion(_nav);
    auto* contentArea = new QWidget;
    contentArea->setObjectName(QStringLiteral("settingsContentArea"));
    markFocusRegion(contentArea);
    _contentHost = new QVBoxLayout(contentArea);
    _contentHost->setContentsMargins(0, 0, 0, 0);
    row->addWidget(contentArea, 1);
    // Comes last because it fills the layouts made above and uses the search field for the tab
    // order.
    redraw();
}

int SettingsShell::matchCountOf(SettingsSection section) const
{
    // Counts against the specs of the latest redraw(); a section that has none counts as 0.
    const auto it = _specs.find(section);
    return it == _specs.end() ? 0 : it->second.matchCount(_query);
}

// Setting the field's text is enough when it differs, because textChanged updates the query. An
// unchanged text sends no signal, so the second branch covers a query that doesn't match the field
// yet.
void SettingsShell::setQuery(const QString& query)
{
    if (_search->text() != query) {
        _search->setText(query); // its change handler redraws
    } else if (_query != shownQuery(query)) {
        _query = shownQuery(query);
        redraw();
    }
}

// The query is kept, so choosing a section during a search shows that section's matches.
void SettingsShell::selectSection(SettingsSection section)
{
    _selected = section;
    redraw();
}

void SettingsShell::close()
{
    // A copy is called, so the function stays alive to its end even if closing destroys the shell
    // that holds it.
    if (auto onClose = _onClose) {
        onClose();
    }
}

// The order is fixed: specs first, then the listed sections, then the one in effect, then the
// widgets. Clearing the specs ends the life of everything the old rows were built from, so
// handlers made in buildRow() and rebuildContent() hold copies.
void SettingsShell::redraw()
{
    _specs.clear();
    for (const SectionBuilder& b : kSectionBuilders()) {
        _specs.emplace(b.section, b.build());
    }
    _listed.clear();
    // The table sets the order of the list. A section without a builder is left out, and during a
    // search so is one without a match.
    for (const SectionMeta& meta : sectionMetaTable()) {
        const auto it = _specs.find(meta.section);
        if (it == _specs.end()) {
            continue;
        }
        if (!_query.isEmpty() && it->second.matchCount(_query) < 1) {
            continue;
        }
        _listed << meta.section;
    }
    // The choice itself isn't changed by a search. If the chosen section has no match and the list
    // is [A, B], A is shown; once the query is cleared, the chosen one is back. With an empty list
    // the value stays, and rebuildContent() shows the "nothing matches" page instead.
    _effective = _selected;
    if (!_query.isEmpty() && !_listed.contains(_selected) && !_listed.isEmpty()) {
        _effective = _listed.first();
    }
    rebuildNav();
    rebuildContent();
}

// Also called from resizeEvent() without a redraw(), so it works from the _listed and _effective
// that are already there.
void SettingsShell::rebuildNav()
{
    _nav->setFixedWidth(_collapsed ? 56 : 220);
    _navHeaderTitle->setVisible(!_collapsed);
    _searchBox->setVisible(!_collapsed);
    // The list is rebuilt: a focused item hands its focus to its successor.
    QWidget* focused = QApplication::focusWidget();
    // The focus has to be noted before the old widgets are retired, as afterwards there is no
    // telling where it was. List and footer are told apart so that each hands the focus to its own
    // replacement.
    const bool listHadFocus = _navItems && focused && _navItems->isAncestorOf(focused);
    const bool footerHadFocus = _footer && focused && (_footer == focused || _footer->isAncestorOf(focused));
    // A click chose the section: the ring stays away.
    const bool ring = detail::hasKeyboardFocus(focused);
    detail::retireWidget(_navItems);
    _navItems = new QWidget;
    auto* column = new QVBoxLayout(_navItems);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QList<QWidget*> items;
    // The index in items, which runs across both groups and leaves headings out. With two user
    // sections listed and the first app section in effect it is 2. It stays 0 when nothing is
    // listed.
    int current = 0;
    for (SettingsNavGroup group : {SettingsNavGroup::user, SettingsNavGroup::app}) {
        bool headed = false;
        for (SettingsSection section : _listed) {
            const SectionMeta& meta = metaFor(section);
            if (meta.group != group) {
                continue;
            }
            // The heading is added with the group's first listed section, so a group emptied by
            // the search leaves no heading behind.
            if (!headed && !_collapsed) {
                auto* heading = new detail::TextLabel(group == SettingsNavGroup::user ? QStringLiteral("USER") : QStringLiteral("APP"),
                                                      TextStyle::labelSmall, &HalvoColors::textMuted);
                heading->setObjectName(QStringLiteral("navHeading"));
                heading->setContentsMargins(10, headed ? 0 : 10, 0, 4);
                column->addWidget(heading);
            }
            headed = true;
            std::optional<int> count;
            if (!_query.isEmpty()) {
                count = matchCountOf(section);
            }
            auto* item = new NavItem(meta, section == _effective, _collapsed, _collapsed ? std::nullopt : count);
            // The section is captured, not the item: the click leads to a redraw that replaces the
            // item which sent it.
            connect(item, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
            if (section == _effective) {
                current = int(items.size());
            }
            items << item;
            column->addWidget(item);
        }
    }
    _navList->insertWidget(0, _navItems);
    showNow(_navItems);
    // The helper has to get the new items on each rebuild, since those it held belong to the
    // retired list.
    _navFocus->setItems(items, current);

    // The footer: log out and the version.
    detail::retireWidget(_footer);
    _footer = new QWidget;
    auto* footer = new QVBoxLayout(_footer);
    footer->setContentsMargins(12, 10, 12, 12);
    footer->setSpacing(4);
    if (_collapsed) {
        // The narrow footer has room for the icon alone. Both forms carry the same object name and
        // start the same coroutine, and the version line appears in the wide one.
        auto* button = new detail::IconButton(QStringLiteral("logout_rounded"), 18, &HalvoColors::danger, QSize(32, 32), QStringLiteral("Log out"));
        button->setObjectName(QStringLiteral("logOut"));
        connect(button, &QAbstractButton::clicked, this, [this] { logOut(); });
        footer->addWidget(button, 0, Qt::AlignHCenter);
    } else {
        auto* button = new LogOutLine;
        connect(button, &QAbstractButton::clicked, this, [this] { logOut(); });
        footer->addWidget(button, 0, Qt::AlignLeft);
        footer->addWidget(new detail::TextLabel(QStringLiteral("Ostrim ") + QLatin1String(kAppVersion), TextStyle::labelSmall, &HalvoColors::textMuted));
    }
    _navColumn->addWidget(_footer);
    showNow(_footer);
    // Tab order in the column: the search field, the section list (one stop, wherever in it
    // the keyboard is), "Log out"; the page's controls follow.
    QWidget* logOut = _footer->findChild<QAbstractButton*>();
    QWidget* previous = _search;
    for (QWidget* item : std::as_const(items)) {
        // Chains each widget to the one before: search, first item, second item, log out. This
        // comes after both parts were added to the column, because the tab order can be set only
        // between widgets of the same window.
        QWidget::setTabOrder(previous, item);
        previous = item;
    }
    QWidget::setTabOrder(previous, logOut);
    if (listHadFocus && !items.isEmpty()) {
        // The focus goes to the item of the section in effect, which need not be the one that had
        // it before. The ring is shown only if the old widget had keyboard focus.
        detail::handFocus(items.at(current), ring);
    } else if (footerHadFocus) {
        detail::handFocus(logOut, ring);
    }
}

// Turns a spec into a row. The fixed parts go in through the options; the live description and the
// modified marker are set by callbacks given to keepLive(). Those callbacks and the tap handler
// copy what they need from the spec, because the next redraw() clears the specs before the row is
// retired.
QWidget* SettingsShell::buildRow(const SettingSpec& spec)
{
    SettingRowOptions options;
    options.description = spec.description;
    options.danger = spec.danger;
    if (spec.control) {
        options.trailing = spec.control(this, _container);
    }
    if (spec.onTap) {
        options.onTap = [this, tap = spec.onTap] { tap(this, _container); };
    }
    auto* row = new SettingRow(spec.icon, spec.label, options);
    row->setObjectName(spec.id);
    if (spec.describe) {
        const std::optional<QString> fixed = spec.description;
        keepLive(row, _container, [row, describe = spec.describe, fixed](SettingsAccess& a) {
            // The fixed description is the fallback for when the live one has nothing to say.
            const std::optional<QString> live = describe(a);
            row->setDescription(live ? live : fixed);
        });
    }
    if (spec.pref) {
        keepLive(row, _container, [this, row, pref = *spec.pref](SettingsAccess& a) {
            const bool modified = pref.watchModified(a);
            // The reset action comes and goes with the marker: an unmodified row gets an empty
            // function.
            row->setModified(modified, modified ? std::function<void()>([this, pref] {
                try {
                    pref.reset(_container.read(prefsProvider.ref()));
                } catch (const std::exception&) {
                    // The marker stays while the stored value does.
                }
            })
                                                : std::function<void()>());
        });
    }
    return row;
}

void SettingsShell::rebuildContent()
{
    detail::retireWidget(_content);
    // An empty list is handled before the lookup below, because _effective then names a section
    // without matches.
    if (_listed.isEmpty()) {
        _content = new QWidget;
        _content->setObjectName(QStringLiteral("noResults"));
        auto* column = new QVBoxLayout(_content);
        column->addStretch(1);
        column->addWidget(new detail::GlyphView(QStringLiteral("search_off_rounded"), 40, &HalvoColors::textMuted, QSize(48, 48)), 0,
                          Qt::AlignHCenter);
        auto* text = new detail::TextLabel(QStringLiteral("Nothing matches \"") + _query + QLatin1Char('"'), TextStyle::bodyMedium,
                                           &HalvoColors::textSecondary);
        text->setObjectName(QStringLiteral("noResultsText"));
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        _contentHost->addWidget(_content);
        showNow(_content);
        return;
    }
    // Throws for a section without a spec. Listed sections have one; without a query the chosen
    // section is used as it is, so whatever is passed to selectSection() needs a builder.
    const SectionSpec& spec = _specs.at(_effective);
    const SectionMeta& meta = metaFor(_effective);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsContent"));
    // Lets the page follow the width of the view, so the column below can grow and shrink with the
    // window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the page's controls, which the area scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(40, 32, 40, 32);
    auto* columnBox = new QWidget;
    // With margins of 40 on both sides the column reaches this limit at a page width of 780;
    // beyond that it stays 700 so that lines remain readable.
    columnBox->setMaximumWidth(700);
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionHeader(meta.title, meta.subtitle));
    // Panels are whole widgets without specs to match, so a search leaves them out.
    if (_query.isEmpty()) {
        for (const SettingPanel& panel : spec.panels) {
            column->addWidget(panel(this, _container));
        }
    }
    for (const SettingsGroupSpec& group : spec.groups) {
        // A group without a matching row is dropped together with its title.
        const std::vector<SettingSpec> kept = group.visibleMatching(_query);
        if (kept.empty()) {
            continue;
        }
        QList<QWidget*> rows;
        std::vector<SettingPref> prefs;
        for (const SettingSpec& s : kept) {
            rows << buildRow(s);
            if (s.pref) {
                // Collected from the rows that are shown, so restoring during a search touches
                // those alone: if 2 of 5 settings match, 2 are reset.
                prefs.push_back(*s.pref);
            }
        }
        auto* g = new SettingsGroup(group.title, rows);
        g->setObjectName(QStringLiteral("group:") + group.title);
        if (!prefs.empty()) {
            keepLive(g, _container, [this, g, prefs](SettingsAccess& a) {
                // One modified setting is enough to offer the restore, and the test stops at the
                // first one found. When none is modified, an empty function withdraws the offer.
                const bool any = std::any_of(prefs.cbegin(), prefs.cend(), [&a](const SettingPref& p) { return p.watchModified(a); });
                g->setOnRestore(any ? std::function<void()>([this, prefs] {
                    PrefsController& controller = _container.read(prefsProvider.ref());
                    for (const SettingPref& p : prefs) {
                        // The try block is inside the loop so that one failing reset doesn't keep
                        // the later ones from running.
                        try {
                            p.reset(controller);
                        } catch (const std::exception&) {
                            // Each one is tried; what failed keeps its marker.
                        }
                    }
                })
                                    : std::function<void()>());
            });
        }
        column->addWidget(g);
    }
    column->addStretch(1);
    columnBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(columnBox, 1);
    outer->addStretch(0);
    scroll->setWidget(page);
    _content = scroll;
    _contentHost->addWidget(_content);
    showNow(_content);
}

QCoro::Task<> SettingsShell::logOut()
{
    QPointer<SettingsShell> self(this);
    const bool confirmed = co_await showConfirmDialog(this, QStringLiteral("Log out?"),
                                                      QStringLiteral("You will need to sign in again to use Ostrim."), QStringLiteral("Log out"));
    // The page can be closed while the dialog is open. The guard is tested before _container, a
    // member, is read; after the logout nothing of the shell is used, since logging out may remove
    // it.
    if (!self || !confirmed) {
        co_return;
    }
    co_await _container.read(authStateProvider.ref()).logout();
}

bool SettingsShell::event(QEvent* event)
{
    // The search glyph is a picture in the theme's colour: drawn again for the new theme.
    if (detail::isThemeChange(event) && _searchIcon) {
        _searchIcon->setIcon(searchIcon(HalvoColorsContext::colors(this)));
    }
    // Taken before the shortcut map sees them, so a window-wide binding of the same keys
    // neither fires nor turns both ambiguous while the focus is inside the page.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the same key as an ordinary press, which then
        // reaches keyPressEvent(). The two keys tested here must match those handled there, or a
        // key would be taken from the shortcuts and do nothing.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void SettingsShell::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape works in two steps: the first press empties the search, the next one closes the
        // page. The field's text is tested, not the query, so a field holding just spaces is
        // cleared first too.
        if (!_search->text().isEmpty()) {
            setQuery(QString());
        } else {
            close();
        }
        return;
    }
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        // The field is hidden in the collapsed column and can't take the focus. The key is still
        // consumed, so it doesn't reach a parent widget.
        if (!_collapsed) {
            _search->setFocus(Qt::ShortcutFocusReason);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool collapsed = width() < collapseBelow;
    // Work is done only when the limit is crossed, not at each step of a resize. The content isn't
    // rebuilt, so its scroll position and controls survive.
    if (collapsed != _collapsed) {
        _collapsed = collapsed;
        // Moved before rebuildNav() hides the search field, since Qt would otherwise pass the
        // focus on to another widget of its own choosing.
        if (_collapsed && _search->hasFocus()) {
            setFocus();
        }
        rebuildNav();
    }
}

void SettingsShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A control inside the page that already has the focus keeps it; in other cases the shell
    // takes it, so that Escape and Ctrl+F work from the start.
    if (!focusWidget() || !isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::OtherFocusReason);
    }
}

void SettingsShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

} // namespace ostrim
