#pragma once

#include <QMenu>
#include <QVariant>

#include <functional>

#include "shared/widgets/kit_parts.h"

namespace ostrim {

// A pop-up menu of glyph-and-label entries drawn in the kit's look (the channel menu, the
// status menu). Each entry carries a value; `onChosen` gets the value of the entry taken,
// after the menu has closed. Dismissing it reports nothing.
class IconMenu : public QMenu {
    Q_OBJECT
public:
    struct Entry {
        QString glyph;
        detail::ColorSlot glyphColor;
        QString label;
        detail::ColorSlot labelColor; // nullptr: textPrimary
        QVariant value;
    };
    struct Look {
        detail::ColorSlot fill;
        int entryHeight;
        int glyphSize;
        int gap;
    };

    IconMenu(const QList<Entry>& entries, Look look, std::function<void(const QVariant&)> onChosen,
             QWidget* parent = nullptr);

    // Shows the menu with its top-left corner at `globalPos`, moved inside the window of
    // `context` where it would stand out of it (up and to the left first).
    void popupInside(const QWidget* context, QPoint globalPos);

    QList<Entry> entries() const { return _entries; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Entry> _entries;
    Look _look;
};

} // namespace ostrim
