/*
 * Shows the changed files as a column of foldable cards, all painted into one scroll area without
 * a widget per row. relayout() is the centre: it parses opened files and sets card heights and
 * scroll ranges, so it must run after a fold or a resize. Painting, mouse hits, keyboard moves and
 * the accessible items then read the same positions. The current row is a file and a line, where
 * line -1 stands for the file's header. _cards works in content coordinates, while headerRect()
 * and lineRect() subtract the vertical scroll position.
 */
#include "features/github/presentation/diff_viewer.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/halvo_style.h"
#include "core/theme/icons.h"
#include "features/github/presentation/card_parts.h"
#include "features/github/presentation/diff_lines.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr int kSide = 16;
constexpr int kTop = 12;
constexpr int kGap = 12;
constexpr int kHeader = 36;
constexpr qreal kRadius = 8;
constexpr qreal kInset = 8;
constexpr int kNotePadding = 10;

const QString kNoDiff = QStringLiteral(
    "No diff available for this file — it may be binary, renamed without changes, or too large for GitHub to return.");

// Goes through statusLetter(), so the spoken word fits the painted letter; an unknown status reads
// as modified in both.
QString statusWord(const QString& status)
{
    switch (DiffViewer::statusLetter(status).unicode()) {
    case u'A': return QStringLiteral("added");
    case u'D': return QStringLiteral("removed");
    case u'R': return QStringLiteral("renamed");
    default: return QStringLiteral("modified");
    }
}

QString kindWord(DiffLineKind kind)
{
    switch (kind) {
    case DiffLineKind::addition: return QStringLiteral("added line");
    case DiffLineKind::deletion: return QStringLiteral("removed line");
    case DiffLineKind::context: return QStringLiteral("unchanged line");
    case DiffLineKind::hunk: return QStringLiteral("hunk");
    case DiffLineKind::meta: return QStringLiteral("note");
    }
    return {};
}

// A file's header (line -1), or one of its lines: the items of the list, in the order they
// are drawn.
class DiffItem : public detail::PaintedItemAccessible {
public:
    DiffItem(DiffViewer* viewer, int file, int line) : PaintedItemAccessible(viewer), _file(file), _line(line) {}

    int file() const { return _file; }
    int line() const { return _line; }
    bool isValid() const override
    {
        // An item can outlast its row: folding a file brings its shown line count to 0, which
        // makes its line items invalid until it is opened again.
        return viewer() && _file < viewer()->fileCount() && (_line < 0 || _line < viewer()->shownLineCount(_file));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) {
            return {};
        }
        if (_line >= 0) {
            const DiffLine& line = viewer()->line(_file, _line);
            if (t == QAccessible::Name) {
                // A blank line gets a space as its name, so that the name is not empty.
                return line.text.isEmpty() ? QStringLiteral(" ") : line.text;
            }
            return t == QAccessible::Description ? kindWord(line.kind) : QString();
        }
        const PullRequestFile& f = viewer()->file(_file);
        if (t == QAccessible::Name) {
            return f.filename;
        }
        if (t == QAccessible::Description) {
            QString d = QStringLiteral("%1, %2 added, %3 removed").arg(statusWord(f.status)).arg(f.additions).arg(f.deletions);
            // The note is painted in the card's body but is no item of its own, so the header's
            // description carries its text.
            if (viewer()->showsNoDiffNote(_file)) {
                d += QStringLiteral(". ") + kNoDiff;
            }
            return d;
        }
        return {};
    }
    QRect rect() const override { return isValid() ? onScreen(viewer()->viewport(), area()) : QRect(); }
    QAccessible::State state() const override
    {
        if (!isValid()) {
            return itemState(nullptr, {}, false);
        }
        QAccessible::State s = itemState(viewer()->viewport(), area(),
                                         viewer()->currentFile() == _file && viewer()->currentLine() == _line);
        // Only headers fold, so only they report an expanded or collapsed state.
        if (_line < 0) {
            s.expandable = true;
            s.expanded = viewer()->isExpanded(_file);
            s.collapsed = !s.expanded;
        }
        return s;
    }
    QStringList actionNames() const override { return _line < 0 ? QStringList{toggleAction()} : QStringList(); }
    void doAction(const QString& action) override
    {
        if (action == toggleAction() && _line < 0 && isValid()) {
            viewer()->setExpanded(_file, !viewer()->isExpanded(_file));
        }
    }

private:
    // The constructor accepts nothing but a DiffViewer as owner, which is what the cast relies on.
    DiffViewer* viewer() const { return static_cast<DiffViewer*>(owner()); }
    QRect area() const { return _line < 0 ? viewer()->headerRect(_file) : viewer()->lineRect(_file, _line); }

    int _file;
    int _line;
};

// One flat list, not a tree of files and lines: a reader speaks a list's items by their
// names, where the tree's items reach it as table cells of a table it cannot read.
class ViewerAccessible : public detail::PaintedListAccessible {
public:
    explicit ViewerAccessible(DiffViewer* viewer) : PaintedListAccessible(viewer, QAccessible::List) {}

    int childCount() const override { return viewer()->itemCount(); }
    QAccessibleInterface* item(int index) const override { return viewer()->item(index); }
    QAccessibleInterface* currentItem() const override { return viewer()->currentItem(); }
    // Found from the item itself: a long patch is thousands of items.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const DiffItem*>(child);
        if (!item || !item->isValid()) {
            return -1;
        }
        const int index = viewer()->itemIndex(item->file(), item->line());
        // The position alone is not enough: the item held for it must be this very object,
        // otherwise the child is reported as unknown.
        return viewer()->item(index) == child ? index : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const std::optional<std::pair<int, int>> at = viewer()->rowAt(viewer()->viewport()->mapFromGlobal(QPoint(x, y)));
        // The point comes in screen coordinates. Between cards, or on a card's divider, there is
        // no row and so no child.
        return at ? (at->second < 0 ? viewer()->fileItem(at->first) : viewer()->lineItem(at->first, at->second)) : nullptr;
    }

    static QAccessibleInterface* factory(const QString&, QObject* object)
    {
        auto* w = qobject_cast<DiffViewer*>(object);
        // Null for any other class leaves the object to other accessibility factories.
        return w ? new ViewerAccessible(w) : nullptr;
    }

private:
    DiffViewer* viewer() const { return static_cast<DiffViewer*>(widget()); }
};

quint64 itemKey(int file, int line) { return (quint64(quint32(file)) << 32) | quint32(line + 1); }

} // namespace

QChar DiffViewer::statusLetter(const QString& status)
{
    if (status == QLatin1String("added")) {
        return u'A';
    }
    if (status == QLatin1String("removed")) {
        return u'D';
    }
    if (status == QLatin1String("renamed")) {
        return u'R';
    }
    return u'M';
}

QColor HalvoColors::*DiffViewer::statusColor(const QString& status)
{
    switch (statusLetter(status).unicode()) {
    case u'A': return &HalvoColors::success;
    case u'D': return &HalvoColors::danger;
    case u'R': return &HalvoColors::info;
    default: return &HalvoColors::warning;
    }
}

DiffViewer::DiffViewer(QList<PullRequestFile> files, QWidget* parent)
    : QAbstractScrollArea(parent), _mono(monoFont(12)), _name(monoFont(12)),
      _small(AppTypography::font(TextStyle::bodySmall)), _items(std::make_unique<detail::PaintedItems>())
{
    detail::installAccessibleFactory(ViewerAccessible::factory);
    detail::repaintOnThemeChange(viewport());
    _focus = new detail::KeyboardFocus(this, viewport());
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Changed files"));
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and the hand over headers would
    // not appear.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The square where the two scroll bars meet takes the page colour, not the platform's.
    auto* corner = new QWidget;
    corner->setAttribute(Qt::WA_NoSystemBackground);
    setCornerWidget(corner);
    // Must be set before relayout(), which multiplies it by the line count to size the open cards.
    _rowHeight = int(std::ceil(QFontMetricsF(_mono).height())) + 4;
    _files.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        File f;
        f.data = std::move(files[i]);
        // The first three files start open. The others are not parsed until they are opened.
        f.expanded = i < 3;
        _files.append(std::move(f));
    }
    verticalScrollBar()->setSingleStep(_rowHeight * 3);
    relayout();
}

DiffViewer::~DiffViewer() = default;

QSize DiffViewer::sizeHint() const { return QSize(640, 480); }

// The index must name an existing file; it is not checked here. A call that changes nothing
// returns before any layout or announcement.
void DiffViewer::setExpanded(int index, bool expanded)
{
    if (_files[index].expanded == expanded) {
        return;
    }
    _files[index].expanded = expanded;
    if (!expanded && _currentFile == index) {
        // The line the keyboard was on folds away with its card.
        _currentLine = -1;
    }
    // Also parses the file on its first opening, so the line counts are right before the change is
    // announced below.
    relayout();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleStateChangeEvent changed(fileItem(index), [] {
            QAccessible::State s;
            // The state in this event marks which flags changed, not their new values, so both are
            // set for opening and folding alike.
            s.expanded = true;
            s.collapsed = true;
            return s;
        }());
        QAccessible::updateAccessibility(&changed);
    }
}

// A folded file counts 0 lines even after it has been parsed. An open file without a diff counts 0
// too, as its note is not a line.
int DiffViewer::shownLineCount(int index) const { return _files[index].expanded ? int(_files[index].lines.size()) : 0; }

bool DiffViewer::showsFocusRing() const { return _focus->shown(); }

QAccessibleInterface* DiffViewer::fileItem(int index) const
{
    // The item's action folds and opens files, so it needs a viewer that is not const.
    auto* self = const_cast<DiffViewer*>(this);
    return _items->item(itemKey(index, -1), [self, index] { return new DiffItem(self, index, -1); });
}

QAccessibleInterface* DiffViewer::lineItem(int index, int line) const
{
    auto* self = const_cast<DiffViewer*>(this);
    return _items->item(itemKey(index, line), [self, index, line] { return new DiffItem(self, index, line); });
}

int DiffViewer::itemCount() const
{
    int count = 0;
    for (int i = 0; i < _files.size(); ++i) {
        count += 1 + shownLineCount(i);
    }
    return count;
}

// Finds the item at a position in the flat list by walking the files. With 2 lines shown in file
// 0, index 3 loses 1 for the header and 2 for the lines, reaches 0 and so means the header of file
// 1.
QAccessibleInterface* DiffViewer::item(int index) const
{
    for (int i = 0; i < _files.size() && index >= 0; ++i) {
        if (index == 0) {
            return fileItem(i);
        }
        index -= 1;
        if (index < shownLineCount(i)) {
            return lineItem(i, index);
        }
        index -= shownLineCount(i);
    }
    return nullptr;
}

int DiffViewer::itemIndex(int index, int line) const
{
    int before = 0;
    for (int i = 0; i < index; ++i) {
        before += 1 + shownLineCount(i);
    }
    return before + 1 + line;
}

// Takes a point in the viewport and gives file and line, with -1 for the header. Points in
// margins, gaps and notes give nothing.
std::optional<std::pair<int, int>> DiffViewer::rowAt(const QPoint& pos) const
{
    if (!viewport()->rect().contains(pos)) {
        return std::nullopt;
    }
    const int index = fileAt(pos.y() + verticalScrollBar()->value());
    if (index < 0) {
        return std::nullopt;
    }
    if (headerRect(index).contains(pos)) {
        return std::pair{index, -1};
    }
    const int line = (pos.y() - headerRect(index).bottom() - 2) / _rowHeight;
    if (line >= 0 && line < shownLineCount(index) && lineRect(index, line).contains(pos)) {
        return std::pair{index, line};
    }
    return std::nullopt;
}

QAccessibleInterface* DiffViewer::currentItem() const
{
    if (_files.isEmpty()) {
        return nullptr;
    }
    return _currentLine < 0 ? fileItem(_currentFile) : lineItem(_currentFile, _currentLine);
}

// In content coordinates, unlike lineRect(): moveCurrent() compares it with the scroll value, and
// paintEvent() draws it on a translated painter.
QRect DiffViewer::currentRowRect() const
{
    const int top = _cards.top(_currentFile);
    if (_currentLine < 0) {
        return QRect(kSide, top, viewport()->width() - 2 * kSide, kHeader);
    }
    return QRect(kSide, top + kHeader + 1 + _currentLine * _rowHeight, viewport()->width() - 2 * kSide, _rowHeight);
}

void DiffViewer::moveCurrent(int file, int line)
{
    if (_files.isEmpty()) {
        return;
    }
    _currentFile = std::clamp(file, 0, int(_files.size()) - 1);
    // Needs _currentFile already limited. In a folded file the upper bound is -1 too, so only the
    // header can be current.
    _currentLine = std::clamp(line, -1, shownLineCount(_currentFile) - 1);
    const QRect row = currentRowRect();
    QScrollBar* bar = verticalScrollBar();
    // The header above the first line stays in view as the keyboard walks up into it.
    if (row.top() < bar->value()) {
        bar->setValue(row.top() - (_currentLine < 0 ? kTop : 0));
    } else if (row.bottom() >= bar->value() + viewport()->height()) {
        // Scrolls just far enough. In a view 500 high, a line whose last pixel is 559 needs 60,
        // plus kGap gives 72; a header stops at 60.
        bar->setValue(row.bottom() - viewport()->height() + 1 + (_currentLine < 0 ? 0 : kGap));
    }
    viewport()->update();
    // Announced after the scroll, so the item's place on screen is already the new one.
    detail::announceFocus(currentItem());
}

// Moves one row through headers and shown lines in drawing order, and stays put at either end.
void DiffViewer::stepCurrent(bool down)
{
    if (down) {
        if (_currentLine + 1 < shownLineCount(_currentFile)) {
            moveCurrent(_currentFile, _currentLine + 1);
        } else if (_currentFile + 1 < _files.size()) {
            moveCurrent(_currentFile + 1, -1);
        }
        return;
    }
    if (_currentLine >= 0) {
        moveCurrent(_currentFile, _currentLine - 1);
    } else if (_currentFile > 0) {
        // Up from a header leads to the last shown line above it. If that file is folded the line
        // is 0 - 1 = -1, its header.
        moveCurrent(_currentFile - 1, shownLineCount(_currentFile - 1) - 1);
    }
}

void DiffViewer::keyPressEvent(QKeyEvent* event)
{
    // Keys on the number pad carry the keypad modifier, so it is ignored. Any other modifier
    // passes the key on to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || _files.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // One row less than fits, so that a row of the old page stays in sight: a height of 400 with
    // rows of 20 gives 19. A very low view still moves by one.
    const int page = std::max(1, viewport()->height() / _rowHeight - 1);
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: stepCurrent(event->key() == Qt::Key_Down); return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        for (int i = 0; i < page; ++i) {
            stepCurrent(event->key() == Qt::Key_PageDown);
        }
        return;
    case Qt::Key_Home: moveCurrent(0, -1); return;
    case Qt::Key_End: moveCurrent(int(_files.size()) - 1, shownLineCount(int(_files.size()) - 1) - 1); return;
    case Qt::Key_Left:
        // Works in two stages: from a line to its header, and from an open header to folding the
        // file.
        if (_currentLine >= 0) {
            moveCurrent(_currentFile, -1);
        } else if (_files[_currentFile].expanded) {
            setExpanded(_currentFile, false);
        }
        return;
    case Qt::Key_Right:
        if (_currentLine >= 0) {
            return;
        }
        if (!_files[_currentFile].expanded) {
            // Opening leaves the header current; a second press enters the first line. A file that
            // shows only the note has no line to enter.
            setExpanded(_currentFile, true);
        } else if (shownLineCount(_currentFile) > 0) {
            moveCurrent(_currentFile, 0);
        }
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key would open and fold the card over and over, so repeats are ignored.
        if (_currentLine < 0 && !event->isAutoRepeat()) {
            setExpanded(_currentFile, !_files[_currentFile].expanded);
        }
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void DiffViewer::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focus enters the scroll area as a whole, so the current row is announced on its own. It
    // is looked up when the announcement asks for it.
    detail::announceFocusAfterEntry(this, [this] { return currentItem(); });
}

void DiffViewer::parse(File& file)
{
    if (file.parsed) {
        return;
    }
    // Set before the work and kept even if no lines come out, so each file is parsed once. A
    // missing patch is parsed as an empty text.
    file.parsed = true;
    file.lines = parsePatch(file.data.patch.value_or(QString()));
    file.shown.reserve(file.lines.size());
    const QFontMetricsF fm(_mono);
    for (const DiffLine& line : file.lines) {
        // Appended in step with lines, because paintDiffRows() reads both lists with the same
        // index.
        file.shown.append(shownDiffText(line.text));
        file.widest = std::max(file.widest, fm.horizontalAdvance(file.shown.last()));
    }
}

int DiffViewer::noteHeight() const
{
    // The same width that paintCard() gives the note: a viewport of 640 leaves 640 - 32 - 16 - 2 =
    // 590. If the two drift apart, the text wraps differently from what was measured.
    const int width = std::max(80, viewport()->width() - 2 * kSide - 2 * int(kInset) - 2);
    // The height is practically unlimited, so the wrapping alone decides the result.
    const QRectF text = QFontMetricsF(_small).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, kNoDiff);
    return int(std::ceil(text.height())) + 2 * kNotePadding;
}

int DiffViewer::bodyHeight(const File& file) const
{
    if (!file.expanded) {
        return 0;
    }
    // One pixel for the line between header and body.
    return 1 + (file.lines.isEmpty() ? noteHeight() : int(file.lines.size()) * _rowHeight);
}

// Recomputes what depends on the open files and the viewport size: card positions, content height
// and both scroll ranges.
void DiffViewer::relayout()
{
    _widestShown = 0;
    _cards.reset(int(_files.size()), kTop);
    for (int i = 0; i < _files.size(); ++i) {
        File& f = _files[i];
        if (f.expanded) {
            // Comes before bodyHeight(), which would otherwise find no lines and reserve room for
            // the note.
            parse(f);
            _widestShown = std::max(_widestShown, f.widest);
        }
        // The gap below belongs to the card's height here; cardRect() takes it off again.
        _cards.setHeight(i, kHeader + bodyHeight(f) + kGap);
    }
    _contentHeight = _files.isEmpty() ? 0 : _cards.end();
    const QSize room = viewport()->size();
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setRange(0, std::max(0, _contentHeight - room.height()));
    const int inner = room.width() - 2 * kSide - 2;
    horizontalScrollBar()->setPageStep(std::max(1, inner));
    horizontalScrollBar()->setSingleStep(20);
    // Only open files count towards the widest line. For 900 of text in a viewport of 640, the
    // content is 916, the room inside the border 606, and the range ends at 310.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(_widestShown + 2 * kInset)) - inner));
}

void DiffViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can rewrap the note and so move the cards below it, which is why more than the
    // scroll ranges is redone.
    relayout();
}

void DiffViewer::scrollContentsBy(int dx, int dy)
{
    // Painting the rows in view anew costs about a millisecond, less than moving the window's
    // pixels and painting the uncovered strip (measured in bench/diff_viewer); a sideways
    // scroll moves the patch lines alone, so the headers must be painted anyway.
    viewport()->update();
}

QRect DiffViewer::headerRect(int index) const
{
    return QRect(kSide, _cards.top(index) - verticalScrollBar()->value(), viewport()->width() - 2 * kSide, kHeader);
}

// Takes a content coordinate and gives -1 above the first card. A point in the gap below a card
// still yields that card, so callers test the rectangle themselves.
int DiffViewer::fileAt(int contentY) const
{
    // The last card that starts at or above the point.
    return _files.isEmpty() || contentY < _cards.top(0) ? -1 : _cards.rowAt(contentY);
}

// In content coordinates and without the gap below the card; headerRect() is the counterpart in
// the viewport.
QRectF DiffViewer::cardRect(int index) const
{
    return QRectF(kSide, _cards.top(index), viewport()->width() - 2 * kSide, _cards.height(index) - kGap);
}

DiffViewer::HeaderLayout DiffViewer::headerLayout(int index) const
{
    const File& file = _files[index];
    HeaderLayout h;
    const QRectF card = cardRect(index);
    const qreal mid = card.top() + kHeader / 2.0;
    h.chevron = QRectF(card.left() + 10, mid - 8, 16, 16);
    h.chip = QRectF(card.left() + 32, mid - 8, 16, 16);
    h.additionsText = QStringLiteral("+%1").arg(file.data.additions);
    // The viewer writes the plain hyphen, as the patch itself does.
    h.deletionsText = QStringLiteral("-%1").arg(file.data.deletions);
    const QFontMetricsF sm(_small);
    const qreal right = card.right() - 12;
    const qreal delW = sm.horizontalAdvance(h.deletionsText);
    const qreal addW = sm.horizontalAdvance(h.additionsText);
    // Laid out from the right edge inwards, so the name gets what the counts leave. With the edge
    // at 600 and widths of 20 and 25, deletions start at 580 and additions at 600 - 20 - 8 - 25 =
    // 547.
    h.deletions = QRectF(right - delW, card.top(), delW + 1, kHeader);
    h.additions = QRectF(right - delW - 8 - addW, card.top(), addW + 1, kHeader);
    const qreal nameLeft = h.chip.right() + 10;
    // In a narrow card the counts can take all the room; the name's width then stops at 0 instead
    // of turning negative.
    const qreal nameWidth = std::max<qreal>(0, h.additions.left() - 12 - nameLeft);
    h.name = QRectF(nameLeft, card.top(), nameWidth, kHeader);
    h.shownName = QFontMetricsF(_name).elidedText(file.data.filename, Qt::ElideLeft, nameWidth);
    return h;
}

QString DiffViewer::shownFileName(int index) const { return headerLayout(index).shownName; }

QRect DiffViewer::lineRect(int index, int line) const
{
    const File& f = _files[index];
    // A folded file or a line out of range gives an empty rectangle, which contains no point.
    if (!f.expanded || line < 0 || line >= f.lines.size()) {
        return {};
    }
    const QRectF card = cardRect(index);
    const qreal top = card.top() + kHeader + 1 + line * _rowHeight - verticalScrollBar()->value();
    return QRectF(card.left() + 1, top, card.width() - 2, _rowHeight).toAlignedRect();
}

// A file that was never opened has no lines either, so an empty list means a missing diff only
// while the file is open.
bool DiffViewer::showsNoDiffNote(int index) const { return _files[index].expanded && _files[index].lines.isEmpty(); }

void DiffViewer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int i = fileAt(pos.y() + verticalScrollBar()->value());
    const bool onHeader = i >= 0 && headerRect(i).contains(pos);
    viewport()->setCursor(onHeader ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DiffViewer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int i = fileAt(pos.y() + verticalScrollBar()->value());
    if (event->button() == Qt::LeftButton && i >= 0 && headerRect(i).contains(pos)) {
        // Moves the keyboard's place to the clicked header first, so that the arrow keys go on
        // from there.
        _currentFile = i;
        _currentLine = -1;
        setExpanded(i, !_files[i].expanded);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void DiffViewer::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const HalvoColors& c = HalvoColorsContext::colors(this);
    p.fillRect(event->rect(), c.background);
    if (_files.isEmpty()) {
        paintEmpty(p);
        return;
    }
    const int scrollY = verticalScrollBar()->value();
    const QRect exposed = event->rect().translated(0, scrollY);
    // From here on the painter works in content coordinates, to match cardRect() and
    // currentRowRect().
    p.translate(0, -scrollY);
    // Starts at the card under the upper edge and stops at the first one below the exposed area,
    // so the cost follows what is in view. The max() turns the -1 for the space above the first
    // card into 0.
    for (int i = std::max(0, fileAt(exposed.top())); i < _files.size() && _cards.top(i) <= exposed.bottom(); ++i) {
        paintCard(p, i, exposed);
    }
    // Painted after the cards, which would otherwise cover it.
    if (_focus->shown()) {
        p.setRenderHint(QPainter::Antialiasing);
        detail::paintInnerFocusRing(p, QRectF(currentRowRect()), _currentLine < 0 ? kRadius : 2, detail::focusMarkColor(c));
    }
}

void DiffViewer::paintCard(QPainter& p, int index, const QRect& exposed)
{
    const File& file = _files[index];
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const QRectF card = cardRect(index);
    // The exposed area can begin in the gap below this card, which fileAt() still counts as part
    // of it.
    if (card.bottom() < exposed.top()) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one pixel outline on pixel centres, so its straight sides stay
    // sharp.
    const QPainterPath shape = detail::roundedPath(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
    p.fillPath(shape, c.surface);
    // Keeps the fills of the rows inside the rounded corners.
    p.setClipPath(shape);

    // Header: chevron, status chip, name (its end kept), counts.
    const HeaderLayout h = headerLayout(index);
    if (QRectF(card.left(), card.top(), card.width(), kHeader).intersects(exposed)) {
        HalvoStyle::paintChevron(p, h.chevron, file.expanded ? Qt::DownArrow : Qt::RightArrow, c.textMuted);
        QFont bold = _small;
        bold.setWeight(QFont::Bold);
        bold.setPixelSize(10);
        detail::paintChip(p, h.chip, QString(statusLetter(file.data.status)),
                          detail::ChipLook::tinted(statusColor(file.data.status), 0.15, bold), c);
        p.setFont(_small);
        p.setPen(c.success);
        p.drawText(h.additions, Qt::AlignVCenter | Qt::AlignLeft, h.additionsText);
        p.setPen(c.danger);
        p.drawText(h.deletions, Qt::AlignVCenter | Qt::AlignLeft, h.deletionsText);
        p.setFont(_name);
        p.setPen(c.textPrimary);
        p.drawText(h.name, Qt::AlignVCenter | Qt::AlignLeft, h.shownName);
    }

    if (file.expanded) {
        const qreal lineY = card.top() + kHeader;
        // The divider and the row fills have straight edges, which smoothing would blur at
        // fractional positions.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(card.left(), lineY, card.width(), 1), c.border);
        const QRectF body(card.left() + 1, lineY + 1, card.width() - 2, card.bottom() - lineY - 1);
        if (!file.lines.isEmpty()) {
            p.fillRect(body.intersected(QRectF(exposed)), c.background);
            // Intersecting adds the body's bounds to the rounded clip instead of replacing it, so
            // text scrolled sideways stays inside the border.
            p.setClipRect(body, Qt::IntersectClip);
            // Goes below 0 when the header is exposed, and last can pass the final row;
            // paintDiffRows() limits both.
            const int first = int((exposed.top() - body.top()) / _rowHeight);
            const int last = int((exposed.bottom() - body.top()) / _rowHeight);
            paintDiffRows(p, file.lines, file.shown, first, last, body.left(), body.top(), body.width(), _rowHeight, kInset,
                          horizontalScrollBar()->value(), viewerDiffLook(), c, _mono);
        } else {
            p.setFont(_small);
            p.setPen(c.textMuted);
            p.drawText(body.adjusted(kInset, kNotePadding, -kInset, -kNotePadding), Qt::TextWordWrap | Qt::AlignLeft, kNoDiff);
        }
    }
    // Drops the clip, so the outline is drawn whole and on top of the row fills.
    p.restore();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(detail::roundedPath(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius));
    p.restore();
}

// Called before paintEvent() translates the painter, so it places everything in viewport
// coordinates.
void DiffViewer::paintEmpty(QPainter& p)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const QRectF area = viewport()->rect();
    // Measured from top, the icon fills 0 to 40, the title 48 to 70 and the text 72 to 112, so
    // starting 50 above the middle roughly centres the group.
    const qreal top = area.center().y() - 50;
    Icons::paint(p, QRectF(area.center().x() - 20, top, 40, 40), QStringLiteral("description"), c.textMuted);
    p.setFont(AppTypography::font(TextStyle::titleSmall));
    p.setPen(c.textPrimary);
    p.drawText(QRectF(area.left(), top + 48, area.width(), 22), Qt::AlignCenter, QStringLiteral("No file changes"));
    p.setFont(_small);
    p.setPen(c.textMuted);
    p.drawText(QRectF(area.left() + 16, top + 72, area.width() - 32, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("This pull request does not touch any files."));
}

} // namespace ostrim
