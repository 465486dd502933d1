/*
 * Builds the custom window frame and paints its title bar. WindowFrame stacks a TitleBar over
 * replaceable content, and TitleBar lays out the product mark, breadcrumb, drag area, search box
 * and caption buttons in one row. Router, server, selection and channel changes all end in
 * refreshBreadcrumb, which recomputes the crumbs from current state instead of passing changes
 * along. Window actions go to the top-level window, and the maximise button is updated from that
 * window's state rather than from the click. The child widgets must exist before the window
 * follower and the state watches are set up, because their callbacks use them.
 */
#include "app/window_title_bar.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <numeric>

#include "app/breadcrumb.h"
#include "core/platform/frameless_window.h"
#include "core/platform/window_follower.h"
#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/router/settings_route.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/channels/channels_notifier.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "shared/widgets/key_cap.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr int kTooltipDelayMs = 600;
constexpr int kCrumbGap = 6;

// Sizes are in pixels to match the fixed pixel geometry used throughout the bar. A letter spacing
// of 0 leaves the font's own spacing untouched.
QFont sizedFont(int pixelSize, QFont::Weight weight, qreal letterSpacing = 0)
{
    QFont f(QString::fromLatin1(AppTypography::family));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    if (letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

QFont crumbFont() { return sizedFont(12, QFont::Medium); }

// The accent dot and "Ostrim".
class ProductMark : public QWidget {
public:
    // The fixed width is the 8 px dot, an 8 px gap and the name rounded up to a whole pixel, which
    // is why paintEvent starts the text at x = 16. Changing one of these means changing the other.
    explicit ProductMark(QWidget* parent = nullptr) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        const QFontMetricsF fm(nameFont());
        setFixedSize(8 + 8 + int(std::ceil(fm.horizontalAdvance(name()))), WindowFrame::titleBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        // Centres the dot vertically: in the 36 px bar its top is at 18 - 4 = 14 and its bottom at
        // 22.
        p.drawEllipse(QRectF(0, height() / 2.0 - 4, 8, 8));
        p.setFont(nameFont());
        p.setPen(c.textSecondary);
        p.drawText(QRect(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, name());
    }

private:
    static QString name() { return QStringLiteral("Ostrim"); }
    static QFont nameFont() { return sizedFont(12, QFont::DemiBold, 0.3); }
};

KeyCap::Look titleKeyLook() { return KeyCap::shortcutLook(9); }

} // namespace

// ---- WindowFrame ----

WindowFrame::WindowFrame(state::Container& container, QWidget* content, QWidget* parent) : QWidget(parent)
{
    detail::repaintOnThemeChange(this);
    setObjectName(QStringLiteral("windowFrame"));
    // The column has to exist before setContent runs, and the title bar goes in first so that
    // content added now or later lands below it.
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _titleBar = new detail::TitleBar(container, this);
    _column->addWidget(_titleBar);
    setContent(content);
}

// Passing null leaves the frame with just its title bar. Because _content is a QPointer, content
// destroyed elsewhere reads as null here and is not handed to removeWidget.
void WindowFrame::setContent(QWidget* content)
{
    if (content == _content) {
        return;
    }
    if (_content) {
        _column->removeWidget(_content);
    }
    _content = content;
    if (content) {
        // Adding to the layout makes the frame the widget's parent. The stretch of 1 gives the
        // content all the height that the fixed title bar leaves.
        _column->addWidget(content, 1);
        // A widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        content->show();
    }
}

void WindowFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

WindowFrame* withWindowTitleBar(state::Container& container, QWidget* content)
{
    return new WindowFrame(container, content);
}

namespace detail {

// ---- Breadcrumb ----

Breadcrumb::Breadcrumb(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    // Maximum lets the layout shrink the crumbs below their size hint but not stretch them past
    // it, so spare width goes to the drag area.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(WindowFrame::titleBarHeight);
}

void Breadcrumb::setCrumbs(const QStringList& crumbs)
{
    // Refreshes arrive from several sources and often produce the same crumbs; stopping here
    // avoids a needless layout pass and repaint.
    if (crumbs == _crumbs) {
        return;
    }
    _crumbs = crumbs;
    setAccessibleName(crumbs.join(QStringLiteral(" / ")));
    // The size hint depends on the text, so the row must ask for it again. The separate update
    // covers new crumbs that happen to need the same width.
    updateGeometry();
    update();
}

QList<int> Breadcrumb::naturalWidths() const
{
    const QFontMetricsF fm(crumbFont());
    QList<int> widths;
    for (const QString& crumb : _crumbs) {
        // Rounded up because truncating would make the box a fraction of a pixel narrower than its
        // text.
        widths << int(std::ceil(fm.horizontalAdvance(crumb)));
    }
    return widths;
}

int Breadcrumb::separatorWidth() const
{
    return kCrumbGap + int(std::ceil(QFontMetricsF(crumbFont()).horizontalAdvance(QStringLiteral("/")))) + kCrumbGap;
}

// Returns widths in crumb order, although they are handed out from shortest to longest. With 200
// px available, natural widths 50, 150 and 120 and an 18 px separator, 164 px remain for text. The
// 50 px crumb fits its share of 54 and keeps 50, leaving 114 for two; the 120 and 150 px crumbs
// then get 57 each, so the result is 50, 57, 57.
QList<int> Breadcrumb::crumbWidths(int available) const
{
    QList<int> widths = naturalWidths();
    // The maximum with 0 keeps an empty list from counting as minus one separator.
    const int separators = int(std::max<qsizetype>(0, widths.size() - 1)) * separatorWidth();
    int room = std::max(0, available - separators);
    // The shorter crumbs keep their width; the longer ones share what is left equally.
    QList<int> order(widths.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices rather than widths, so each result can be written back to its own crumb.
    // Shortest first matters: what a short crumb does not use is still in the room when the longer
    // ones are reached.
    std::sort(order.begin(), order.end(), [&widths](int a, int b) { return widths[a] < widths[b]; });
    int left = int(widths.size());
    for (int i : order) {
        // The share is recomputed for each crumb from what is left, so pixels lost to integer
        // division pass on: two long crumbs in 101 px get 50 and 51.
        const int share = left > 0 ? room / left : 0;
        widths[i] = std::min(widths[i], share);
        room -= widths[i];
        --left;
    }
    return widths;
}

QSize Breadcrumb::sizeHint() const
{
    const QList<int> widths = naturalWidths();
    int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (widths.size() > 1) {
        total += int(widths.size() - 1) * separatorWidth();
    }
    // The cap covers text and separators together. Crumbs of 100 and 80 px with a 17 px separator
    // ask for 197 px, while a total of 500 asks for 360 and is then elided when painted.
    return QSize(std::min(total, maxWidth), WindowFrame::titleBarHeight);
}

// A minimum width of 0 lets a narrow window squeeze the crumbs away completely instead of forcing
// the window wider.
QSize Breadcrumb::minimumSizeHint() const { return QSize(0, WindowFrame::titleBarHeight); }

void Breadcrumb::paintEvent(QPaintEvent*)
{
    if (_crumbs.isEmpty()) {
        return;
    }
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const QFont font = crumbFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    // Uses the actual width, which the layout may have made smaller than the hint, so the text is
    // elided to the space really there.
    const QList<int> widths = crumbWidths(std::min(width(), maxWidth));
    int x = 0;
    for (int i = 0; i < _crumbs.size(); ++i) {
        if (i > 0) {
            p.setPen(c.textMuted);
            // The slash box leaves out the gap on both sides. After a 100 px crumb with a 17 px
            // separator, the slash is drawn in a 5 px box at x = 106 and the next crumb starts at
            // 117.
            p.drawText(QRect(x + kCrumbGap, 0, separatorWidth() - 2 * kCrumbGap, height()), Qt::AlignCenter,
                       QStringLiteral("/"));
            x += separatorWidth();
        }
        // The last crumb, the innermost place, gets the stronger text colour; those before it are
        // dimmer.
        p.setPen(i == _crumbs.size() - 1 ? c.textPrimary : c.textSecondary);
        p.drawText(QRect(x, 0, widths[i], height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(_crumbs[i], Qt::ElideRight, widths[i]));
        x += widths[i];
    }
}

// ---- DragArea ----

DragArea::DragArea(std::function<void()> toggleMaximize, QWidget* parent)
    : QWidget(parent), _toggleMaximize(std::move(toggleMaximize))
{
    setObjectName(QStringLiteral("titleBarDragArea"));
    // Moving and maximising the window are the system's keys (Win+arrows, Alt+Space).
    setProperty("ostrimPointerOnly", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(WindowFrame::titleBarHeight);
}

void DragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        _pressAt = event->position().toPoint();
    }
    // Accepting the event, for other buttons too, keeps it from propagating to the title bar and
    // the frame behind it.
    event->accept();
}

void DragArea::mouseMoveEvent(QMouseEvent* event)
{
    // The press must have begun in this area and the left button must still be down. Horizontal
    // and vertical travel are added, so moving 1 px each way already reaches the threshold of 2,
    // while a jitter of 1 px remains a click.
    if (_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - _pressAt).manhattanLength() >= 2) {
        // The window manager takes over the pointer from here.
        _pressed = false;
        FramelessWindow::startMove(window());
    }
    event->accept();
}

void DragArea::mouseReleaseEvent(QMouseEvent* event)
{
    _pressed = false;
    event->accept();
}

void DragArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click as this event, not as mousePressEvent. With
    // the flag cleared, moving the pointer before releasing does not start a drag of the window
    // that was just maximised or restored.
    _pressed = false;
    if (event->button() == Qt::LeftButton && _toggleMaximize) {
        _toggleMaximize();
    }
    event->accept();
}

// ---- CaptionButton ----

CaptionButton::CaptionButton(const QString& icon, const QString& label, ColorSlot hoverBackground, ColorSlot hoverIcon,
                             QWidget* parent)
    : QAbstractButton(parent), _hoverBackground(hoverBackground), _hoverIcon(hoverIcon), _tooltip(new QTimer(this))
{
    repaintOnThemeChange(this);
    setFixedSize(46, WindowFrame::titleBarHeight);
    setCursor(Qt::PointingHandCursor);
    // No stop of the Tab chain on every screen: the system's keys minimise, maximise and
    // close (Win+arrows, Alt+F4), as for any window.
    setFocusPolicy(Qt::NoFocus);
    setProperty("ostrimPointerOnly", true);
    setIcon(icon, label);
    _tooltip->setSingleShot(true);
    _tooltip->setInterval(kTooltipDelayMs);
    // The label is read when the timer fires, so a button that changed from Maximize to Restore
    // during the wait shows its new text. The tooltip is placed at the button's lower left corner.
    connect(_tooltip, &QTimer::timeout, this, [this] {
        if (_hovered) {
            QToolTip::showText(mapToGlobal(QPoint(0, height())), _label.toHtmlEscaped(), this);
        }
    });
}

// Takes an icon name and hides QAbstractButton's own setIcon. Icon, label and accessible name
// change together, so the glyph, the tooltip and what a screen reader announces agree.
void CaptionButton::setIcon(const QString& icon, const QString& label)
{
    _icon = icon;
    _label = label;
    setAccessibleName(label);
    update();
}

void CaptionButton::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    _tooltip->start();
    update();
    QAbstractButton::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent* event)
{
    _hovered = false;
    // Leaving before the delay has run cancels the pending tooltip; the call after it removes one
    // that is already showing.
    _tooltip->stop();
    QToolTip::hideText();
    update();
    QAbstractButton::leaveEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hovered) {
        // The hover colours are member pointers resolved against the current palette at each
        // paint, so a theme change needs no update of the button's fields.
        p.fillRect(rect(), c.*_hoverBackground);
    }
    // Centres the 16 px glyph: in a 46 by 36 button it starts at x = 15, y = 10.
    Icons::paint(p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), _icon,
                 _hovered ? c.*_hoverIcon : c.textSecondary);
}

// ---- SearchAffordance ----

SearchAffordance::SearchAffordance(QWidget* parent) : QAbstractButton(parent)
{
    repaintOnThemeChange(this);
    setFixedSize(260, 24);
    setCursor(Qt::PointingHandCursor);
    // Ctrl+K opens the same palette from anywhere; the bar stays out of the Tab chain.
    setFocusPolicy(Qt::NoFocus);
    setProperty("ostrimPointerOnly", true);
    setAccessibleName(QStringLiteral("Search or jump to"));
}

void SearchAffordance::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SearchAffordance::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SearchAffordance::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(_hovered ? c.surfaceHigh : c.surfaceRaised);
    // The half pixel inset puts the centre of the 1 px pen in the middle of the edge pixels, so
    // the border is sharp and stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    const KeyCap::Look look = titleKeyLook();
    const QSize k = KeyCap::sizeFor(QStringLiteral("K"), look);
    const QSize ctrl = KeyCap::sizeFor(QStringLiteral("Ctrl"), look);
    // The caps are placed from the right edge inwards, K first and Ctrl to its left, because the
    // text's width depends on where the Ctrl cap begins.
    const int right = width() - 8;
    const QRect kRect(right - k.width(), (height() - k.height()) / 2, k.width(), k.height());
    const QRect ctrlRect(kRect.left() - KeyCap::kRowGap - ctrl.width(), (height() - ctrl.height()) / 2, ctrl.width(), ctrl.height());
    KeyCap::paint(p, kRect, QStringLiteral("K"), look, c);
    KeyCap::paint(p, ctrlRect, QStringLiteral("Ctrl"), look, c);

    Icons::paint(p, QRectF(8, (height() - 12) / 2.0, 12, 12), QStringLiteral("search"), c.textMuted);
    const QFont f = sizedFont(11, QFont::Normal);
    p.setFont(f);
    p.setPen(c.textMuted);
    // Text starts at 26, after the 8 px margin, 12 px icon and 6 px gap, and stops 6 px before the
    // Ctrl cap. With that cap at x = 200 it gets 168 px; the maximum keeps the width from going
    // negative if the caps are wide.
    const QRect text(8 + 12 + 6, 0, std::max(0, ctrlRect.left() - 6 - (8 + 12 + 6)), height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(QStringLiteral("Search or jump to"), Qt::ElideRight, text.width()));
}

// ---- TitleBar ----

TitleBar::TitleBar(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(WindowFrame::titleBarHeight);
    auto* row = new QHBoxLayout(this);
    // The bottom border is painted inside the bar's 36 px.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(12);
    row->addWidget(new ProductMark(this));
    row->addSpacing(12);
    _breadcrumb = new Breadcrumb(this);
    row->addWidget(_breadcrumb);
    _drag = new DragArea([this] { _toggleMaximize(); }, this);
    // The one stretching item in the row: it absorbs the free width and so pushes the search box
    // and the caption buttons to the right edge.
    row->addWidget(_drag, 1);
    _search = new SearchAffordance(this);
    row->addWidget(_search, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    _minimize = new CaptionButton(QStringLiteral("remove"), QStringLiteral("Minimize"), &HalvoColors::surfaceHigh,
                                  &HalvoColors::textPrimary, this);
    _maximize = new CaptionButton(QStringLiteral("crop_square"), QStringLiteral("Maximize"), &HalvoColors::surfaceHigh,
                                  &HalvoColors::textPrimary, this);
    _close = new CaptionButton(QStringLiteral("close"), QStringLiteral("Close"), &HalvoColors::danger,
                               &HalvoColors::onDanger, this);
    row->addWidget(_minimize);
    row->addWidget(_maximize);
    row->addWidget(_close);

    connect(_minimize, &QAbstractButton::clicked, this, [this] {
        // A bar without a parent is its own top-level widget; the comparison makes the click do
        // nothing then, rather than minimise the bar itself.
        if (QWidget* w = window(); w && w != this) {
            w->showMinimized();
        }
    });
    connect(_maximize, &QAbstractButton::clicked, this, &TitleBar::_toggleMaximize);
    // Only a request: the window shell decides between the tray and quitting.
    connect(_close, &QAbstractButton::clicked, this, [this] {
        if (QWidget* w = window(); w && w != this) {
            w->close();
        }
    });
    connect(_search, &QAbstractButton::clicked, this, &TitleBar::_open);
    // onWindow uses _drag and _maximize, so the follower is created after both.
    _window = new WindowFollower(this, this, [this](QWidget* w) { onWindow(w); });

    _routerWatch = _container.watch(routerProvider.ref(), [this] { followRouter(); });
    _serversWatch = _container.watch(serversProvider.ref(), [this] { refreshBreadcrumb(); });
    _selectionWatch = _container.watch(selectedServerIdProvider.ref(), [this] { watchSelection(); });
    // These calls take in the state as it stands now: the first connects to the present router,
    // the second watches the present server's channels. Both finish by filling the breadcrumb.
    followRouter();
    watchSelection();
}

// Disconnected here because QObject's own cleanup comes only after this class's members are
// destroyed, and the connected refresh reads those members.
TitleBar::~TitleBar() { QObject::disconnect(_locationConnection); }

void TitleBar::onWindow(QWidget* window)
{
    // Looks only at the window's direct children, so a FramelessWindow nested deeper is not picked
    // up. Without one, just the maximise button is brought up to date.
    if (auto* frameless = window->findChild<FramelessWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        frameless->setDragArea(_drag);
    }
    setMaximized(window->isMaximized());
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    // Catches every change of window state, including those made by system keys or the window
    // manager. The event is only observed: the base class's result is returned so the window still
    // handles it.
    if (watched == _window->window() && event->type() == QEvent::WindowStateChange) {
        setMaximized(_window->window()->isMaximized());
    }
    return QWidget::eventFilter(watched, event);
}

// The button shows what a click will do next, not the present state, hence Restore while the
// window is maximised.
void TitleBar::setMaximized(bool maximized)
{
    _maximized = maximized;
    if (maximized) {
        _maximize->setIcon(QStringLiteral("filter_none"), QStringLiteral("Restore"));
    } else {
        _maximize->setIcon(QStringLiteral("crop_square"), QStringLiteral("Maximize"));
    }
}

void TitleBar::_toggleMaximize()
{
    QWidget* w = window();
    if (!w || w == this) {
        return;
    }
    // The flag follows the window's own state change.
    if (w->isMaximized()) {
        w->showNormal();
    } else {
        w->showMaximized();
    }
}

void TitleBar::_open()
{
    // Without a current navigator widget there is nowhere to show the palette, and the click has
    // no effect.
    if (QWidget* context = rootNavigatorKey.currentWidget()) {
        showCommandPalette(context, _container);
    }
}

void TitleBar::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    // Drawn after the background, on the bar's last pixel row: y = 35 at the fixed height of 36.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

void TitleBar::followRouter()
{
    Router* router = _container.read(routerProvider.ref()).value().get();
    // Reconnects only for a different router; connecting again to the same one would refresh the
    // crumbs once per extra connection. As _router is a QPointer, a destroyed router reads as null
    // and its successor counts as different.
    if (router != _router) {
        QObject::disconnect(_locationConnection);
        _router = router;
        if (router) {
            _locationConnection = connect(router, &Router::locationChanged, this, [this] { refreshBreadcrumb(); });
        }
    }
    refreshBreadcrumb();
}

void TitleBar::watchSelection()
{
    // The selected server's channels only while one is selected.
    const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
    if (selected) {
        // Assigning replaces the watch held for the previously selected server, so one server's
        // channels are followed at a time.
        _channelsWatch = _container.watch(channelsProvider(*selected), [this] { refreshBreadcrumb(); });
    } else {
        _channelsWatch.reset();
    }
    refreshBreadcrumb();
}

// Every trigger leads here, and all inputs are read afresh, so the order in which router, server
// and channel changes arrive does not affect the final crumbs.
void TitleBar::refreshBreadcrumb()
{
    std::optional<QString> path;
    if (_router) {
        const QString current = _currentPath(_router);
        // An empty path is passed on as no path at all, the same as when there is no router.
        if (!current.isEmpty()) {
            path = current;
        }
    }
    const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
    // The server and channel pointers are null while there is no value, and the channels are also
    // null when no server is selected; breadcrumbFor receives them in that form.
    const QList<Server>* servers = _container.read(serversProvider.ref()).valueOrNull();
    const QList<ChannelCategory>* categories =
        selected ? _container.read(channelsProvider(*selected)).valueOrNull() : nullptr;
    _breadcrumb->setCrumbs(breadcrumbFor(path, selected, servers, categories));
}

} // namespace detail

} // namespace ostrim
