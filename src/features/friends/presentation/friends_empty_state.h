#pragma once

#include <QString>
#include <QWidget>

#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace detail {

// The empty state of a segment: a glyph, a title and a line below it.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(QWidget* parent = nullptr);
    void set(const QString& icon, const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;

private:
    GlyphView* _icon = nullptr;
    TextLabel* _title;
    TextLabel* _subtitle;
};

} // namespace detail
} // namespace ostrim
