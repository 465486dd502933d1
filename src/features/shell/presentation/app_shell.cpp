/*
 * Builds the signed-in frame once and then keeps it in step with two providers: the pane layout
 * drives _applyLayout(), the selected server id drives _placeSelection(). Input takes the long way
 * round: a choice on the rail or a new splitter width is written to its provider, and the watch
 * brings it back to the widgets. The rail and pane views come from the factories in shellViews(),
 * with a Placeholder for each one that is not set.
 */
#include "features/shell/presentation/app_shell.h"

#include <QShortcut>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/layout/pane_layout_provider.h"
#include "core/logging/log_categories.h"
#include "core/router/app_router.h"
#include "core/theme/halvo_colors.h"
#include "features/channels/presentation/departure_watch.h"
#include "features/servers/selected_server.h"
#include "features/shell/presentation/connection_banner.h"
#include "features/shell/presentation/narrow_fallback.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/shell/shell_views.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/pane_splitter.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// Stands in for a view whose feature is not wired in: empty, in the pane's colour.
class Placeholder : public QWidget {
public:
    // Keeps a pointer to the colour's member, not the colour itself, so each paint looks it up in
    // the theme then in force.
    Placeholder(const char* name, QColor HalvoColors::*slot) : _slot(slot)
    {
        setObjectName(QLatin1String(name));
        detail::repaintOnThemeChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoColorsContext::colors(this).*_slot);
    }

private:
    QColor HalvoColors::*_slot;
};

// Replaces what a slot shows; the old view goes once the event that caused this is over
// (a click on the rail changes the selection from inside the rail).
QWidget* replaceIn(QVBoxLayout* slot, QWidget* old, QWidget* next)
{
    if (old) {
        slot->removeWidget(old);
        // Hidden at once, because deleteLater() leaves it a visible child of the box, outside the
        // layout, until control returns to the event loop.
        old->hide();
        old->deleteLater();
    }
    slot->addWidget(next);
    next->show();
    return next;
}

} // namespace

AppShell::AppShell(state::Container& container, QWidget* content, QWidget* parent)
    : QWidget(parent), _container(container), _content(content)
{
    setObjectName(QStringLiteral("appShell"));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("shellBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _banner = new ConnectionBanner(container, body);
    column->addWidget(_banner);

    auto* modes = new QWidget(body);
    _modes = new QStackedLayout(modes);
    _row = new QWidget(modes);
    auto* row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* railBox = new QWidget(_row);
    railBox->setFixedWidth(railWidth);
    _railSlot = new QVBoxLayout(railBox);
    _railSlot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(railBox);
    _paneBox = new QWidget(_row);
    _paneBox->setObjectName(QStringLiteral("channelPaneBox"));
    _paneSlot = new QVBoxLayout(_paneBox);
    _paneSlot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_paneBox);
    PaneLayoutNotifier& layout = container.read(paneLayoutProvider.ref());
    // The splitter's callbacks share the work: the first sets the width in the provider, the
    // second stores it through _storeLayout(), the third resets it.
    state::Container* c = &_container;
    _splitter = new PaneSplitter(
        layout.current().sidebarWidth, PaneLayout::sidebarMin, PaneLayout::sidebarMax,
        [c](double width) { c->read(paneLayoutProvider.ref()).setSidebarWidth(width); }, [this] { _storeLayout(); },
        /*growsRight=*/true, [c] { c->read(paneLayoutProvider.ref()).resetSidebarWidth(); }, _row);
    _splitter->setAccessibleName(QStringLiteral("Channel list width"));
    row->addWidget(_splitter);
    content->setParent(_row);
    // The stretch gives the content all the width that the fixed rail and pane leave over.
    row->addWidget(content, 1);
    _modes->addWidget(_row);
    _narrow = new NarrowFallback(narrowThreshold, modes);
    _modes->addWidget(_narrow);
    column->addWidget(modes, 1);

    QWidget* outermost = body;
    // The overlay factory receives the finished body and returns the widget to put in the shell;
    // without a factory the body goes in directly.
    if (const auto& overlay = shellViews().toastOverlay) {
        outermost = overlay(container, body);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(outermost);

    // F6 and Shift+F6 move between the regions; not while a dialog over the shell has the keys.
    markRegion(railBox);
    markRegion(_paneBox);
    for (const bool forward : {true, false}) {
        auto* key = new QShortcut(QKeySequence(forward ? Qt::Key_F6 : (Qt::SHIFT | Qt::Key_F6)), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, forward] { focusNextRegion(this, forward); });
    }

    // Later changes arrive through the watches; the two direct calls build the first rail and pane
    // and set the first width.
    _layoutWatch = container.watch(paneLayoutProvider.ref(), [this] { _applyLayout(); });
    _selectionWatch = container.watch(selectedServerIdProvider.ref(), [this] { _placeSelection(); });
    _placeSelection();
    _applyLayout();
    new DepartureWatch(container, this);
}

// Defaulted here because the unique_ptr members need the full FocusParking type, which the header
// only declares.
AppShell::~AppShell() = default;

// Asks which page is up instead of measuring, so the answer agrees with what is shown.
bool AppShell::isNarrow() const { return _modes->currentWidget() == _narrow; }

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At 720 the row is shown, at 719 the notice. Both pages stay built, so the rail, pane and
    // content keep their state while the window is narrow.
    _modes->setCurrentWidget(width() < narrowThreshold ? _narrow : _row);
}

void AppShell::_applyLayout()
{
    // The defaults while the layout is missing or failed to load.
    const PaneLayout layout = _container.read(paneLayoutProvider.ref()).current();
    // Rounded to whole pixels: 240.6 becomes 241, where a bare cast would give 240.
    _paneBox->setFixedWidth(int(std::lround(layout.sidebarWidth)));
    _paneBox->setVisible(!layout.sidebarCollapsed);
    _splitter->setVisible(!layout.sidebarCollapsed);
    // Keeps the splitter in step with a width it did not set itself, such as a reset.
    _splitter->setValue(layout.sidebarWidth);
}

// Runs in a fixed order: park the focus of both boxes, swap the views, then restore the focus. The
// pane is rebuilt on every call, the rail only when it cannot be kept.
void AppShell::_placeSelection()
{
    const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
    const ShellViews& views = shellViews();
    // The rail holds on to this callback, so it guards the shell with a QPointer and does nothing
    // once the shell is gone.
    QPointer<AppShell> self(this);
    auto onSelect = [self](std::optional<QString> id) {
        if (self) {
            self->_selectServer(std::move(id));
        }
    };
    // The rail shows the new choice itself: one built again would lose where it was scrolled
    // to, and the keyboard's place in it.
    auto* keptRail = qobject_cast<ServerListSidebar*>(_rail.data());
    if (!_railFocus) {
        _railFocus = std::make_unique<detail::FocusParking>(_railSlot->parentWidget());
        _paneFocus = std::make_unique<detail::FocusParking>(_paneBox);
    }
    // Both are parked before either goes: hiding one would pass the focus on into the other.
    _railFocus->park();
    _paneFocus->park();
    if (keptRail) {
        keptRail->setSelectedServerId(selected);
    } else {
        QWidget* rail = views.serverRail ? views.serverRail(_container, selected, onSelect)
                                         : new Placeholder("railPlaceholder", &HalvoColors::background);
        _rail = replaceIn(_railSlot, _rail, rail);
    }
    QWidget* pane = nullptr;
    // A selected id gets that server's channels; no selection gets the direct-message list.
    if (selected) {
        pane = views.channelPane ? views.channelPane(_container, *selected)
                                 : new Placeholder("channelPanePlaceholder", &HalvoColors::surface);
    } else {
        pane = views.dmListPane ? views.dmListPane(_container) : new Placeholder("dmListPlaceholder", &HalvoColors::surface);
    }
    _pane = replaceIn(_paneSlot, _pane, pane);
    // A kept rail is still the same widget, so only a rebuilt one is reported as replaced before
    // the focus is restored.
    if (!keptRail) {
        _railFocus->replaced();
    }
    _railFocus->restore();
    _paneFocus->replaced();
    _paneFocus->restore();
}

void AppShell::_selectServer(std::optional<QString> serverId)
{
    // Noted before serverId is moved into the provider. An id leads to "/home"; an empty choice
    // leaves the route as it is.
    const bool toHome = serverId.has_value();
    _container.read(selectedServerIdProvider.ref()).set(std::move(serverId));
    if (toHome) {
        appRouter(_container).go(QStringLiteral("/home"));
    }
}

void AppShell::_storeLayout()
{
    // This runs inside a splitter callback, and an exception must not escape into Qt's event
    // handling. A failed save is therefore only logged.
    try {
        _container.read(paneLayoutProvider.ref()).persist();
    } catch (const std::exception& e) {
        qCWarning(lcLayout).noquote() << "[Layout] Could not store the pane layout:" << e.what();
    }
}

} // namespace ostrim
