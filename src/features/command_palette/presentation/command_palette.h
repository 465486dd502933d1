#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/command_palette/palette_items.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace ostrim {

// Opens the command palette over `context`'s navigator and completes once it has closed.
// While one is open this returns at once: there is never a second palette.
QCoro::Task<> showCommandPalette(QWidget* context, state::Container& container);

// Every entry the palette offers now, unfiltered: the channels drawn so far, the servers,
// the direct messages (each only while loaded) and the four commands. The sources are
// read, not watched.
QList<PaletteItem> paletteItems(state::Container& container);

namespace detail {

class PaletteResultList;

// The palette's body: the search row, the grouped results and the footer. Up, Down and
// Enter work while the search field has the focus; Escape and a click outside close it
// through the dialog.
class CommandPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 560;

    explicit CommandPalette(state::Container& container, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _queryController; }
    const QList<PaletteItem>& results() const { return _shown; }
    int selectedIndex() const { return _selectedIndex; }
    // The number the footer shows.
    QString footerCount() const;
    // The text shown instead of the list when nothing matches; empty while there are rows.
    QString emptyText() const;
    // Where row `index` is drawn, in the palette's coordinates (for clicks in tests).
    QRect rowRect(int index) const;
    // The section labels in the order shown.
    QStringList sectionLabels() const;
    // The painted results, which the search field drives.
    QWidget* resultList() const;

    QSize sizeHint() const override;

    void _move(int step, int count);
    void _run(const QList<PaletteItem>& shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void onQueryChanged(const QString& text);

    state::Container& _container;
    QLineEdit* _queryController;
    QScrollArea* _scrollController;
    PaletteResultList* _list;
    QWidget* _empty;
    QLabel* _emptyLabel;
    QLabel* _count;
    QString _query;
    int _selectedIndex = 0;
    QList<PaletteItem> _shown;
};

} // namespace detail

} // namespace ostrim
