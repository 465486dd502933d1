#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace ostrim {

// One line of the shortcut sheet: a fixed text, not derived from the key table (the sheet
// also lists the composer's keys and leaves some global ones out).
struct ShortcutSheetEntry {
    QString group;
    QString label;
    QString keys;
};
const QList<ShortcutSheetEntry>& shortcutSheetEntries();

// Opens the sheet of keyboard shortcuts over `context`'s navigator and completes when it
// closes (a click outside or Escape). While one is shown this opens nothing more and
// completes at once.
QCoro::Task<> showShortcutSheet(QWidget* context);

namespace detail {

class ShortcutSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 420;
    explicit ShortcutSheet(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _body;
};

} // namespace detail

} // namespace ostrim
