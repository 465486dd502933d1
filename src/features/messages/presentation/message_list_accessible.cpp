#include "features/messages/presentation/message_list_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>

#include "features/messages/message_format.h"
#include "features/messages/presentation/message_document.h"
#include "features/messages/presentation/message_list_view.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim::detail {

namespace {

// Rows are known by message id, not index: indexes move as messages arrive.
class MessageRowAccessible : public QAccessibleInterface {
public:
    MessageRowAccessible(MessageListView* view, QString id) : _view(view), _id(std::move(id)) {}

    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (t != QAccessible::Name || i < 0) {
            return {};
        }
        const Message& m = _view->messages().at(i);
        // What the row shows: the laid-out body when it has one, else the text as written.
        const MessageRow* row = _view->rowLayout(i);
        const QString body = row && row->body() ? row->body()->toPlainText() : m.content;
        return QStringLiteral("%1: %2").arg(shownAuthorName(m), body.trimmed());
    }

    QRect rect() const override
    {
        const int i = index();
        if (i < 0) {
            return {};
        }
        const QRect r = _view->rowRect(i);
        return QRect(_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        // A list that is not on screen (another page covers it) shows none of its rows.
        if (i < 0 || !_view->isVisible()) {
            s.invisible = true;
            return s;
        }
        s.selectable = false;
        s.offscreen = !_view->viewport()->rect().intersects(_view->rowRect(i));
        s.focusable = true;
        s.focused = _view->hasFocus() && _view->currentId() == _id;
        return s;
    }

    const QString& id() const { return _id; }
    int index() const
    {
        return _view ? _view->indexOf(_id) : -1;
    }

private:
    QPointer<MessageListView> _view;
    QString _id;
};

class MessageListAccessible : public QAccessibleWidget {
public:
    explicit MessageListAccessible(MessageListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    ~MessageListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(_rows)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // The list's own widgets (scroll bar, cards) come first, then the rows on screen, oldest
    // at the top first, as they are read.
    int childCount() const override { return QAccessibleWidget::childCount() + int(visibleIds().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own) {
            return QAccessibleWidget::child(index);
        }
        const QStringList ids = visibleIds();
        const int row = index - own;
        return row >= 0 && row < ids.size() ? rowFor(ids.at(row)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* row = dynamic_cast<const MessageRowAccessible*>(child)) {
            const int at = int(visibleIds().indexOf(row->id()));
            return at < 0 ? -1 : QAccessibleWidget::childCount() + at;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        MessageListView* v = view();
        const QPoint local = v->viewport()->mapFromGlobal(QPoint(x, y));
        if (v->viewport()->rect().contains(local)) {
            const int i = v->rowAt(local);
            // A card on the row is a widget of its own, found below.
            if (i >= 0 && !v->viewport()->childAt(local)) {
                return rowFor(v->messages().at(i).id);
            }
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    MessageListView* view() const { return static_cast<MessageListView*>(widget()); }

    QStringList visibleIds() const
    {
        MessageListView* v = view();
        QStringList ids;
        if (!v->isVisible()) {
            return ids;
        }
        const QRect area = v->viewport()->rect();
        const auto [first, last] = v->visibleRows();
        for (int i = last; i >= first && i >= 0; --i) {
            if (v->rowRect(i).intersects(area)) {
                ids << v->messages().at(i).id;
            }
        }
        return ids;
    }

    QAccessibleInterface* rowFor(const QString& id) const
    {
        if (const auto it = _rows.constFind(id); it != _rows.cend()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it); known && known->isValid()) {
                return known;
            }
            QAccessible::deleteAccessibleInterface(*it);
            _rows.remove(id);
        }
        auto* row = new MessageRowAccessible(view(), id);
        _rows.insert(id, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    mutable QHash<QString, QAccessible::Id> _rows;
};

QAccessibleInterface* messageListFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<MessageListView*>(object)) {
        return new MessageListAccessible(view);
    }
    return nullptr;
}

} // namespace

void installMessageListAccessibility() { installAccessibleFactory(messageListFactory); }

void announceCurrentRow(MessageListView* view)
{
    if (!QAccessible::isActive() || !view || !view->hasFocus()) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    for (int i = 0; list && i < list->childCount(); ++i) {
        auto* row = dynamic_cast<MessageRowAccessible*>(list->child(i));
        if (row && row->id() == view->currentId()) {
            QAccessibleEvent event(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
            return;
        }
    }
}

} // namespace ostrim::detail
