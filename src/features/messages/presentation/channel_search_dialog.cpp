/*
 * Searches one channel's messages from a dialog and paints the hits as rows. The button and Return
 * both start search(), which marks itself running, awaits searchChannelMessages and keeps what was
 * found; refresh() then picks the page to show from _searching and _results alone. A chosen row
 * passes from the list's signal to resultChosen, on which showChannelSearchDialog closes the route
 * it opened. The widgets may be gone before a search or the deferred focus completes, so both hold
 * a QPointer.
 */
#include "features/messages/presentation/channel_search_dialog.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

#include "core/router/dialog_host.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/messages/message_format.h"
#include "features/messages/message_search.h"
#include "features/messages/presentation/channel_screen.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

namespace detail {

namespace {

// The text a result row shows, on one line: what a reader says after the author.
QString shownText(const Message& m) { return m.content.simplified(); }

} // namespace

SearchResultList::SearchResultList(QWidget* parent) : PaintedList(parent)
{
    setAccessibleName(QStringLiteral("Search results"));
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    setUniformRowHeight(kRowHeight);
}

QString SearchResultList::rowText(int index, QAccessible::Text t) const
{
    // Only the name role has a text here. index must be a row of _results, since at() does no more
    // than assert it.
    if (t != QAccessible::Name) {
        return {};
    }
    const Message& m = _results.at(index);
    return QStringLiteral("%1: %2").arg(shownAuthorName(m), shownText(m));
}

void SearchResultList::setResults(QList<Message> results)
{
    _results = std::move(results);
    // The list is stored before the rows are counted, because rowText and paintRow look up
    // _results by row number.
    setRows(int(_results.size()), 0);
    // New hits are read from the first one, wherever the last ones were scrolled to.
    verticalScrollBar()->setValue(0);
}

// A row of 60 px loses 6 px above and below: the author takes the first 18 px of what is left, and
// the body lines follow, each as high as its font.
void SearchResultList::paintRow(QPainter& p, int i, const QRect& r)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont name = AppTypography::font(TextStyle::bodyMedium);
    name.setWeight(QFont::DemiBold);
    const QFont body = AppTypography::font(TextStyle::bodySmall);
    const QFontMetricsF fm(body);
    if (i == hoveredRow()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.hoverOverlay);
        p.drawRoundedRect(QRectF(r).adjusted(0, 1, 0, -1), 6, 6);
    }
    // Painted after the hover fill so that the ring stays visible on a hovered row; both leave 1
    // px free above and below, which keeps neighbouring rows apart.
    if (i == currentRow() && showsFocusRing()) {
        paintInnerFocusRing(p, QRectF(r).adjusted(0, 1, 0, -1), 6, focusMarkColor(c));
    }
    const Message& m = _results.at(i);
    const QRectF text = QRectF(r).adjusted(12, 6, -12, -6);
    p.setFont(name);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(text.left(), text.top(), text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(name).elidedText(shownAuthorName(m), Qt::ElideRight, text.width()));
    // At most two lines of the message, the second cut with an ellipsis.
    QString content = m.content;
    // The message wraps as one paragraph. The layout and mid() below use this same string, so a
    // line's offsets are valid in it.
    content.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(content, body);
    layout.beginLayout();
    QStringList lines;
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        // No text is left for a second line when the message fits on the first.
        if (!line.isValid()) {
            break;
        }
        // The line is broken only when its width is set, so its length can't be read before this.
        line.setLineWidth(text.width());
        // The second line takes all the remaining text, not just what fits, so that elidedText has
        // something to cut. If 100 characters wrap after 40, the lines are mid(0, 40) and the last
        // 60.
        lines << content.mid(line.textStart(), n == 1 ? -1 : line.textLength());
    }
    layout.endLayout();
    p.setFont(body);
    p.setPen(c.textSecondary);
    for (int n = 0; n < lines.size(); ++n) {
        const QString shown = n == 1 ? fm.elidedText(lines.at(n), Qt::ElideRight, text.width()) : lines.at(n).trimmed();
        p.drawText(QRectF(text.left(), text.top() + 18 + n * fm.height(), text.width(), fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

// The container is kept by reference and used by each search, so it must outlive this widget.
ChannelSearch::ChannelSearch(state::Container& container, QString channelId, QWidget* parent)
    : QWidget(parent), _container(container), _channelId(std::move(channelId))
{
    // showChannelSearchDialog builds the dialog's width on the same 500, so the two change
    // together.
    setFixedSize(500, 500 - 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setPlaceholderText(QStringLiteral("Search..."));
    _field->setAccessibleName(_field->placeholderText());
    markDecorative(_field->addAction(Icons::icon(QStringLiteral("search"), HalvoColorsContext::colors(this).textMuted, 16),
                                     QLineEdit::LeadingPosition));
    row->addWidget(_field, 1);
    _button = new KitButton(QStringLiteral("Search"), ButtonKind::filled, this);
    row->addWidget(_button);
    column->addLayout(row);
    _area = new QStackedWidget(this);
    _spinnerPage = new QWidget(_area);
    auto* spinnerColumn = new QVBoxLayout(_spinnerPage);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(new ProgressSpinner(28, 3, nullptr, _spinnerPage), 0, Qt::AlignHCenter);
    spinnerColumn->addStretch(1);
    _area->addWidget(_spinnerPage);
    _message = new TextLabel(QString(), TextStyle::bodyMedium, &HalvoColors::textMuted, _area);
    _message->setAlignment(Qt::AlignCenter);
    _area->addWidget(_message);
    _list = new SearchResultList(_area);
    _area->addWidget(_list);
    column->addWidget(_area, 1);
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle,
    // and search() itself turns away a second run.
    connect(_button, &QAbstractButton::clicked, this, [this] { search(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(_list, &SearchResultList::chosen, this, [this] { Q_EMIT resultChosen(); });
    // showChannelSearchDialog builds this widget before its dialog, so the focus waits for the
    // next turn of the event loop, when the field is in a window.
    QTimer::singleShot(0, _field, [f = QPointer<QLineEdit>(_field)] {
        if (f) {
            f->setFocus();
        }
    });
    // Brings up the prompt; without it the stack would open on the page added first, the spinner.
    refresh();
}

QString ChannelSearch::areaState() const
{
    // Asked first, as older results are kept during a new search. After that, no list means that
    // no search has succeeded yet, and an empty one that a search found nothing; refresh() decides
    // in the same order.
    if (_searching) {
        return QStringLiteral("searching");
    }
    if (!_results) {
        return QStringLiteral("prompt");
    }
    return _results->isEmpty() ? QStringLiteral("none") : QStringLiteral("results");
}

void ChannelSearch::refresh()
{
    _button->setEnabled(!_searching);
    if (_searching) {
        _area->setCurrentWidget(_spinnerPage);
    } else if (!_results || _results->isEmpty()) {
        _message->setText(_results ? QStringLiteral("No results found") : QStringLiteral("Enter a search term"));
        _area->setCurrentWidget(_message);
    } else {
        _list->setResults(*_results);
        _area->setCurrentWidget(_list);
    }
}

QCoro::Task<> ChannelSearch::search()
{
    const QString query = _field->text().trimmed();
    // Return in the field still gets here while the button is disabled, so a running search is
    // checked too. A query of spaces alone is trimmed to nothing and starts no search.
    if (query.isEmpty() || _searching) {
        co_return;
    }
    _searching = true;
    refresh();
    QPointer<ChannelSearch> self(this);
    // Stays unset when the search throws, which keeps a failure apart from a search without hits.
    std::optional<QList<Message>> found;
    try {
        found = co_await searchChannelMessages(_container, _channelId, query);
    } catch (...) {
        // A failed search changes nothing but the spinner.
    }
    // The widget may have been destroyed during the await; no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    // Only a success replaces the results: if three hits were showing and the next search fails,
    // refresh() shows the three again.
    if (found) {
        _results = std::move(found);
    }
    _searching = false;
    refresh();
    // The focus stays in the field: what the search found is said.
    if (found) {
        // A moved-from optional still counts as set, so found tells of success here, but its list
        // has gone to _results and is counted there.
        const qsizetype n = _results->size();
        announce(this, n == 0 ? QStringLiteral("No results found")
                              : n == 1 ? QStringLiteral("1 result") : QStringLiteral("%1 results").arg(n),
                 Announced::state);
    }
}

} // namespace detail

void showChannelSearchDialog(QWidget* context, state::Container& container, const QString& channelId)
{
    auto* body = new detail::ChannelSearch(container, channelId);
    AppDialogOptions options;
    options.icon = QStringLiteral("search");
    options.width = 500 + 32;
    auto* dialog = new AppDialog(QStringLiteral("Search Messages"), body, options);
    DialogRoute* route = openDialog(context, dialog);
    if (!route) {
        return;
    }
    // The connection ends with body, its context object; the guard covers a route that goes first.
    QPointer<DialogRoute> guard(route);
    QObject::connect(body, &detail::ChannelSearch::resultChosen, body, [guard] {
        if (guard) {
            guard->close();
        }
    });
}

} // namespace ostrim
