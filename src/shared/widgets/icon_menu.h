#pragma once

#include <QMenu>
#include <QVariant>

#include <functional>

#include <qcoro/qcorotask.h>

#include "shared/widgets/kit_parts.h"

namespace ostrim {

// A pop-up menu of glyph-and-label entries drawn in the kit's look (the channel menu, the
// status menu, the user and server menus). Each entry carries a value; `onChosen` gets the
// value of the entry taken, after the menu has closed. Dismissing it reports nothing. The
// menu deletes itself once it has reported.
class IconMenu : public QMenu {
    Q_OBJECT
public:
    struct Entry {
        QString glyph;
        detail::ColorSlot glyphColor;
        QString label;
        detail::ColorSlot labelColor; // nullptr: textPrimary
        QVariant value;
        enum class Kind { action, divider, header } kind = Kind::action;
        // A header's second line, in muted small type; none when empty.
        QString subtitle = {};
    };
    struct Look {
        detail::ColorSlot fill;
        int entryHeight;
        int glyphSize;
        int gap;
    };
    static constexpr int kDividerHeight = 16;
    static constexpr int kHeaderHeight = 40;

    static Entry divider() { return {{}, nullptr, {}, nullptr, {}, Entry::Kind::divider}; }
    // A line that cannot be chosen: the label in semibold, the subtitle below it.
    static Entry header(const QString& label, const QString& subtitle)
    {
        return {{}, nullptr, label, nullptr, {}, Entry::Kind::header, subtitle};
    }

    IconMenu(const QList<Entry>& entries, Look look, std::function<void(const QVariant&)> onChosen = {},
             QWidget* parent = nullptr);
    ~IconMenu() override;

    // Shows the menu with its top-left corner at `globalPos`, moved inside the window of
    // `context` where it would stand out of it (up and to the left first).
    void popupInside(const QWidget* context, QPoint globalPos);
    // Shows the menu at `globalPos` and completes once it has closed: with the chosen entry's
    // value, or an invalid value when it was dismissed; the menu is deleted then.
    static QCoro::Task<QVariant> choose(IconMenu* menu, const QWidget* context, QPoint globalPos);

    QList<Entry> entries() const { return _entries; }
    // The action of the entry with this value, nullptr when there is none.
    QAction* actionFor(const QVariant& value) const;

Q_SIGNALS:
    // Once, after the menu has closed: the chosen value, or an invalid one.
    void finished(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    QList<Entry> _entries;
    Look _look;
    QVariant _chosen;
    bool _finished = false;
    bool _awaited = false;
};

} // namespace ostrim
