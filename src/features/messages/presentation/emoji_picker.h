#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "core/state/container.h"
#include "features/messages/emoji_catalog.h"
#include "shared/widgets/painted_list.h"

class QAccessibleInterface;
class QLineEdit;

namespace ostrim {

namespace detail {

// The emoji of one category (or of a search) in a painted grid of eight columns. The arrow
// keys move the keyboard's cell, Return or Space picks its emoji; a reader hears each cell as
// a list item named as its emoji is.
class EmojiGrid : public PaintedList {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kEmojiSize = 28;

    explicit EmojiGrid(QWidget* parent = nullptr);
    void setEntries(QList<EmojiEntry> entries, const QString& emptyText);
    void setTone(int tone);
    const QList<EmojiEntry>& entries() const { return _entries; }
    QString emptyText() const { return _emptyText; }
    // The emoji shown in a cell, with the tone applied.
    QString shownAt(int index) const;

    QString rowText(int index, QAccessible::Text t) const override;

Q_SIGNALS:
    void picked(const QString& emoji);

protected:
    void paintUnder(QPainter& p, const QRect& exposed) override;
    void paintRow(QPainter& p, int index, const QRect& cell) override;
    void rowChosen(int index) override { Q_EMIT picked(shownAt(index)); }
    bool viewportEvent(QEvent* event) override;

private:
    QList<EmojiEntry> _entries;
    QString _emptyText;
    int _tone = 0;
};

} // namespace detail

// A picker of every emoji: a category bar on top (recently used first), the grid of the
// chosen category, and a search over the English names at the bottom with a skin-tone
// switch. It opens on the recent emoji ("No Recents" while there are none). Picking one
// remembers it among the recent ones and calls `onPicked`.
class EmojiPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 400;

    EmojiPicker(state::Container& container, std::function<void(const QString&)> onPicked, QWidget* parent = nullptr);

    // 0: recent, then the catalogue's groups in order.
    int category() const { return _category; }
    void setCategory(int category);
    QLineEdit* searchField() const { return _search; }
    detail::EmojiGrid* grid() const { return _grid; }
    int tone() const { return _tone; }
    void setTone(int tone);
    void pick(const QString& emoji);

    // The category tabs (painted; reached as one stop).
    class CategoryBar;
    QWidget* categoryBar() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    std::function<void(const QString&)> _onPicked;
    CategoryBar* _bar;
    detail::EmojiGrid* _grid;
    QLineEdit* _search;
    QWidget* _toneButton;
    int _category = 0;
    int _tone = 0;
};

// Opens the picker in a modal dialog over `context`; picking closes it, then `onPicked` runs
// with the emoji. Dismissing it picks nothing.
void showEmojiPickerDialog(QWidget* context, state::Container& container, std::function<void(const QString&)> onPicked);

} // namespace ostrim
