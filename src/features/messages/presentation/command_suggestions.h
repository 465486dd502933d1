/*
 * Keeps the rows of a command list, the chosen one among them, and the ways to pick one.
 * setCommands() swaps the rows and forgets the choice; move() then walks them, and pressRow() or a
 * left click hands a command's name to the callback. The chosen row is separate from the hovered
 * one, which HoverIndex tracks.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <QAccessible>
#include <QList>
#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QWidget>

#include "features/messages/composer_commands.h"
#include "shared/widgets/hover_index.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim::detail {

// The commands that match what is typed. The composer drives it: Down and Up walk the rows,
// Return with one of them chosen puts it in the field (Escape hides the list).
class CommandSuggestions : public QWidget {
public:
    static constexpr int kRow = 36;

    explicit CommandSuggestions(std::function<void(const QString&)> onChoose, QWidget* parent);
    void setCommands(QList<SlashCommand> commands)
    {
        // The accessible rows are known by index, and an index stands for another command once the
        // list is swapped.
        _interfaces.clear();
        _commands = std::move(commands);
        _hover->reset();
        _current = -1;
        // There are 4 px above and below the rows: three commands take 3 * 36 + 8 = 116 px, and
        // the cap of 200 holds from six on.
        setFixedHeight(std::min(200, int(_commands.size()) * kRow + 8));
        update();
    }
    const QList<SlashCommand>& commands() const { return _commands; }
    QRect rowRect(int i) const { return QRect(4, 4 + i * kRow, width() - 8, kRow); }
    // The row the arrows chose (-1 while none): Return puts it in the field.
    int chosenRow() const { return _current; }
    void move(int step)
    {
        if (_commands.isEmpty()) {
            return;
        }
        const int n = int(_commands.size());
        // With none chosen, a step down starts at the first row and a step up at the last. After
        // that it wraps: of five rows, -1 from row 0 gives (-1 + 5) % 5 = 4. The added n is needed
        // because % keeps a negative sign.
        _current = _current < 0 ? (step > 0 ? 0 : n - 1) : ((_current + step) % n + n) % n;
        update();
        // A reader is told of the new row by an event, made only while accessibility is in use.
        if (QAccessibleInterface* row = currentRow(); row && QAccessible::isActive()) {
            QAccessibleEvent event(row, QAccessible::Selection);
            QAccessible::updateAccessibility(&event);
        }
    }
    void pressRow(int i) { _onChoose(_commands.at(i).name); }
    QString rowText(int i, QAccessible::Text t) const
    {
        return t == QAccessible::Name ? _commands.at(i).name : t == QAccessible::Description ? _commands.at(i).description : QString();
    }

    int rowCount() const { return int(_commands.size()); }
    QAccessibleInterface* row(int i) const
    {
        // The accessibility queries are const, but the row's interface takes a widget it may
        // change.
        auto* self = const_cast<CommandSuggestions*>(this);
        return _interfaces.item(quint64(i), [self, i] { return new DrivenRowAccessible<CommandSuggestions>(self, i); });
    }
    QAccessibleInterface* currentRow() const { return _current >= 0 ? row(_current) : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int i = indexAt(e->position().toPoint());
        // A release on the 4 px edge finds no row (-1) and must not reach at().
        if (e->button() == Qt::LeftButton && i >= 0) {
            _onChoose(_commands.at(i).name);
        }
    }

private:
    int indexAt(QPoint pos) const
    {
        for (int i = 0; i < int(_commands.size()); ++i) {
            if (rowRect(i).contains(pos)) {
                return i;
            }
        }
        return -1;
    }

    std::function<void(const QString&)> _onChoose;
    QList<SlashCommand> _commands;
    HoverIndex* _hover;
    int _current = -1;
    mutable PaintedItems _interfaces;
};

} // namespace ostrim::detail
