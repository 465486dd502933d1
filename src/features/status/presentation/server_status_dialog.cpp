/*
 * Builds the server status dialog: a fixed-height body inside an AppDialog with Refresh and Close.
 * StatusBody watches serverStatusProvider and swaps in a fresh page whenever the holder reports a
 * change. Refresh and the error view's retry only call refresh() on the holder; the outcome
 * reaches the screen through that watch. The report page is largely painted by hand, so each
 * widget's height sum and its paintEvent must use the same fonts and gaps.
 */
#include "features/status/presentation/server_status_dialog.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/router/dialog_host.h"
#include "core/state/container.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace status_look {

// Matches the word exactly, case included. The "unknown" default from parsing and any new word
// both end at "Unknown".
QString overallTitle(const QString& status)
{
    if (status == QLatin1String("ok")) {
        return QStringLiteral("All systems operational");
    }
    if (status == QLatin1String("partial")) {
        return QStringLiteral("Running with features switched off");
    }
    if (status == QLatin1String("degraded")) {
        return QStringLiteral("Something is down");
    }
    return QStringLiteral("Unknown");
}

QColor overallColor(const QString& status, const HalvoColors& c)
{
    if (status == QLatin1String("ok")) {
        return c.success;
    }
    if (status == QLatin1String("partial")) {
        return c.warning;
    }
    if (status == QLatin1String("degraded")) {
        return c.danger;
    }
    return c.textMuted;
}

// An uptime of 3720 s, version "1.4" and 7 users give "up 1h 2m · v1.4 · 7 online". The test is
// for presence, so zero users still show as "0 online", while a missing count drops the part.
QString factsLine(const ServerStatus& s)
{
    QStringList parts{QStringLiteral("up ") + s.uptimeLabel(), QStringLiteral("v") + s.version};
    if (s.usersOnline) {
        parts << QString::number(*s.usersOnline) + QStringLiteral(" online");
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Components use other words than the overall state: "down" and "unconfigured" instead of
// "partial" and "degraded". An overall word such as "degraded" would get the question glyph here.
QString componentGlyph(const QString& status)
{
    if (status == QLatin1String("ok")) {
        return QStringLiteral("check_circle");
    }
    if (status == QLatin1String("down")) {
        return QStringLiteral("cancel");
    }
    if (status == QLatin1String("unconfigured")) {
        return QStringLiteral("remove_circle_outline");
    }
    return QStringLiteral("help_outline");
}

// "unconfigured" shares the muted colour with unrecognised words; only the glyph tells them apart.
QColor componentColor(const QString& status, const HalvoColors& c)
{
    if (status == QLatin1String("ok")) {
        return c.success;
    }
    if (status == QLatin1String("down")) {
        return c.danger;
    }
    return c.textMuted;
}

// One decimal without an exponent: 12.34 becomes "12.3 ms".
QString latencyText(double ms) { return QString::number(ms, 'f', 1) + QStringLiteral(" ms"); }

} // namespace status_look

namespace {

// The same height for spinner, error and report, so the body keeps its size when the page changes;
// a long component list scrolls inside it.
constexpr int kBodyHeight = 340;

// Whole pixel sizes only: QFont has no fractional pixel size.
QFont textFont(int pixelSize, int weight, qreal letterSpacing = 0)
{
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

// The summary panel: the state's dot, title and facts line.
class OverallPanel : public QWidget {
public:
    explicit OverallPanel(ServerStatus status, QWidget* parent = nullptr) : QWidget(parent), _status(std::move(status))
    {
        setObjectName(QStringLiteral("statusOverall"));
        detail::repaintOnThemeChange(this);
        // Padding of 12 above and below two text lines with a gap of 2. paintEvent centres the
        // same column, so its top lands at 12; change both together.
        setFixedHeight(12 + QFontMetrics(titleFont()).height() + 2 + QFontMetrics(factsFont()).height() + 12);
        // The title is painted, not held in a label, so assistive tools need it as the accessible
        // name.
        setAccessibleName(status_look::overallTitle(_status.status));
    }

protected:
    static QFont titleFont() { return textFont(13, 600); }
    static QFont factsFont() { return textFont(11, 400); }

    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surfaceRaised);
        // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget instead
        // of straddling its edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QColor stateColor = status_look::overallColor(_status.status, c);
        const QFontMetrics title(titleFont());
        const QFontMetrics facts(factsFont());
        const int columnH = title.height() + 2 + facts.height();
        const int top = (height() - columnH) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(stateColor);
        p.drawEllipse(QRectF(12, height() / 2.0 - 4, 8, 8));
        // Left padding, dot and gap put the text at 28. With 12 kept free on the right, a panel
        // 500 wide leaves 460 for text.
        const int x = 12 + 8 + 8;
        const int w = width() - x - 12;
        p.setFont(titleFont());
        p.setPen(stateColor);
        p.drawText(QRect(x, top, w, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   title.elidedText(status_look::overallTitle(_status.status), Qt::ElideRight, w));
        p.setFont(factsFont());
        p.setPen(c.textMuted);
        p.drawText(QRect(x, top + title.height() + 2, w, facts.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   facts.elidedText(status_look::factsLine(_status), Qt::ElideRight, w));
    }

private:
    ServerStatus _status;
};

// Lines of `text` wrapped to `width`, at most `maxLines`, the last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int lastStart = 0;
    int consumed = 0;
    // Ends when the text runs out or maxLines is reached; consumed then tells which, as it falls
    // short of the text's size if some is left over.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        consumed = line.textStart() + line.textLength();
        lines << text.mid(lastStart, line.textLength()).trimmed();
    }
    layout.endLayout();
    // Rebuilds the last line from its start through the end of the whole text, so that eliding has
    // an overflow to cut. simplified() folds line breaks into spaces to keep it on one line. The
    // empty check covers a maxLines of zero, where last() would be invalid.
    if (consumed < text.size() && !lines.isEmpty()) {
        lines.last() = QFontMetrics(font).elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
    }
    return lines;
}

// One component: its state glyph, label, latency and detail (two lines at most).
class ComponentRow : public QWidget {
public:
    explicit ComponentRow(StatusComponent component, QWidget* parent = nullptr)
        : QWidget(parent), _component(std::move(component))
    {
        setObjectName(QStringLiteral("statusComponent"));
        detail::repaintOnThemeChange(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(_component.label);
    }

    // A missing detail and an empty one both take no line.
    bool hasDetail() const { return _component.detail && !_component.detail->isEmpty(); }

    // A width of zero falls back to 480, so that the detail has a usable width to wrap in.
    QSize sizeHint() const override { return QSize(400, heightFor(width() > 0 ? width() : 480)); }
    // The height depends on how the detail wraps, so the layout has to ask for it again at each
    // width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return heightFor(w); }

protected:
    static QFont labelFont() { return textFont(13, 500); }
    static QFont smallFont() { return textFont(11, 400); }
    // The text's left edge: a 14-pixel glyph and a gap of 8. detailLines() subtracts it itself and
    // so expects the full row width.
    static constexpr int kText = 14 + 8;

    QStringList detailLines(int w) const
    {
        return hasDetail() ? wrapped(*_component.detail, smallFont(), w - kText, 2) : QStringList{};
    }

    // The label line plus zero to two detail lines, with 6 above and below. paintEvent walks down
    // the same sum; a gap changed in only one of them would clip or misplace text.
    int heightFor(int w) const
    {
        const int lines = int(detailLines(w).size());
        return 6 + QFontMetrics(labelFont()).height() + lines * QFontMetrics(smallFont()).height() + 6;
    }

    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics label(labelFont());
        const QFontMetrics small(smallFont());
        // Centred on the label line, not on the row, so it stays beside the label when detail
        // lines follow.
        Icons::paint(p, QRectF(0, 6 + (label.height() - 14) / 2.0, 14, 14), status_look::componentGlyph(_component.status),
                     status_look::componentColor(_component.status, c));
        const int w = width() - kText;
        QString latency;
        int latencyW = 0;
        if (_component.latencyMs) {
            latency = status_look::latencyText(*_component.latencyMs);
            // Room for the latency and a gap of 6 is taken from the label first. With 300 for text
            // and a latency 40 wide, the label is elided to 254, so the number stays visible.
            latencyW = 6 + small.horizontalAdvance(latency);
        }
        // A very narrow row could make the difference negative, hence the floor of zero.
        const QString shownLabel = label.elidedText(_component.label, Qt::ElideRight, std::max(0, w - latencyW));
        p.setFont(labelFont());
        p.setPen(c.textPrimary);
        p.drawText(QRect(kText, 6, w, label.height()), Qt::AlignLeft | Qt::AlignVCenter, shownLabel);
        if (!latency.isEmpty()) {
            p.setFont(smallFont());
            p.setPen(c.textMuted);
            // Placed right after the label as shown, elided or not, rather than at the row's right
            // edge.
            p.drawText(QRect(kText + label.horizontalAdvance(shownLabel) + 6, 6, latencyW, label.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, latency);
        }
        p.setFont(smallFont());
        p.setPen(c.textMuted);
        int y = 6 + label.height();
        // Passes the full width, not w, which already lacks kText. The wrapping therefore matches
        // the one heightFor() counted.
        for (const QString& line : detailLines(width())) {
            p.drawText(QRect(kText, y, w, small.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += small.height();
        }
    }

private:
    StatusComponent _component;
};

// "COMPONENTS"
class Caption : public QWidget {
public:
    explicit Caption(QWidget* parent = nullptr) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedHeight(QFontMetrics(font()).height());
    }
    // Hides QWidget::font(), so measuring and painting both use this fixed font whatever is set on
    // the widget.
    static QFont font() { return textFont(10, 600, 0.5); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(HalvoColorsContext::colors(this).textMuted);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("COMPONENTS"));
    }
};

// Returns a page without a parent; StatusBody hands it to its stack. The widgets copy what they
// show, so the page does not depend on the holder's state afterwards.
QWidget* buildReport(const ServerStatus& status)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new OverallPanel(status, page));
    column->addSpacing(16);
    column->addWidget(new Caption(page));
    column->addSpacing(6);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("statusComponents"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const StatusComponent& component : status.components) {
        rows->addWidget(new ComponentRow(component, list));
    }
    // Takes up the spare height, keeping a short list's rows together at the top.
    rows->addStretch(1);
    // The rows lie on the dialog's own surface.
    QScrollArea* scroll = detail::bareScrollArea(list, page);
    // The rows take no focus: the list itself is the stop whose arrow keys scroll it.
    scroll->setFocusPolicy(Qt::StrongFocus);
    // The only stretching item in the column: it gets what the panel and caption leave of the
    // body's height.
    column->addWidget(scroll, 1);
    return page;
}

// Shows the holder's state: the spinner while loading, the error view, or the report.
class StatusBody : public QWidget {
public:
    StatusBody(state::Container& container, QWidget* parent = nullptr) : QWidget(parent), _container(&container)
    {
        setObjectName(QStringLiteral("statusBody"));
        setFixedHeight(kBodyHeight);
        _stack = new QStackedLayout(this);
        _stack->setContentsMargins(0, 0, 0, 0);
        // show() needs _stack, so the watch and the first call come after the stack is made. The
        // first read of the provider also starts the fetch; a later dialog finds the kept report.
        _watch = container.watch(serverStatusProvider.ref(), [this] { show(); });
        show();
    }

private:
    // Hides QWidget::show(): inside this class the name means rebuilding the page, not making the
    // widget visible.
    void show()
    {
        ServerStatusNotifier& holder = _container->read(serverStatusProvider.ref());
        const auto& st = holder.state();
        QWidget* page = nullptr;
        // Tested first, so a refresh shows the spinner even if the state still carries an earlier
        // report or error.
        if (st.isLoading()) {
            page = new QWidget;
            page->setObjectName(QStringLiteral("statusLoading"));
            auto* l = new QVBoxLayout(page);
            l->addWidget(new ProgressSpinner(28, 3, nullptr, page), 0, Qt::AlignCenter);
        } else if (st.hasError()) {
            // The error view keeps this callback, so it checks that the body still exists before
            // using it.
            QPointer<StatusBody> self(this);
            page = new ApiErrorView(st.errorPtr(), [self] {
                if (self) {
                    self->_container->read(serverStatusProvider.ref()).refresh();
                }
            });
        } else if (st.hasValue()) {
            page = buildReport(st.value());
        } else {
            // With nothing to show, a blank page still replaces the old one.
            page = new QWidget;
        }
        // removeWidget() only takes the page out of the layout; it would stay a child of the body
        // without the deletion.
        if (_page) {
            _stack->removeWidget(_page);
            // Later: the retry that asked for this may still be on the stack.
            _page->deleteLater();
        }
        _page = page;
        // The stack makes the page a child of the body, which then owns it.
        _stack->addWidget(page);
        _stack->setCurrentWidget(page);
    }

    // Not owned, and read without a check in show(), so the container must outlive the body.
    state::Container* _container;
    state::Watch _watch;
    QStackedLayout* _stack;
    QPointer<QWidget> _page;
};

} // namespace

QWidget* makeServerStatusDialog(state::Container& container)
{
    auto* body = new StatusBody(container);
    // The Close action is made before the dialog it closes, so it captures a shared box that is
    // filled once the dialog exists. The QPointer inside turns null when the dialog is destroyed,
    // and a click then does nothing.
    auto self = std::make_shared<QPointer<AppDialog>>();
    QPointer<state::Container> c(&container);
    AppDialogOptions options;
    options.icon = QStringLiteral("monitor_heart");
    options.width = 560;
    // Refresh leaves the dialog open and does not await the task; QCoro tasks start at once, so
    // the fetch still runs.
    options.actions = {new AppDialogAction(QStringLiteral("Refresh"),
                                           [c] {
                                               if (c) {
                                                   c->read(serverStatusProvider.ref()).refresh();
                                               }
                                           }),
                       new AppDialogAction(QStringLiteral("Close"), [self] {
                           if (*self) {
                               // Null when the dialog is not shown through a route; Close then has
                               // nothing to do.
                               if (DialogRoute* route = dialogRouteOf(*self)) {
                                   route->close();
                               }
                           }
                       })};
    auto* dialog = new AppDialog(QStringLiteral("Server status"), body, options);
    dialog->setObjectName(QStringLiteral("serverStatusDialog"));
    *self = dialog;
    return dialog;
}

// Finishes when showDialog() does. The container reference is used only before the coroutine can
// suspend.
QCoro::Task<> showServerStatusDialog(QWidget* context, state::Container& container)
{
    co_await showDialog(context, makeServerStatusDialog(container));
}

} // namespace ostrim
