#pragma once

#include <QWidget>

#include "shared/widgets/kit_parts.h"

class QLineEdit;

namespace ostrim {

class ProgressSpinner;

namespace detail {

class KeyboardFocus;

// A borderless text field on a rounded fill with a search glyph in front and, while
// something is being looked up, a small spinner at its end. The fill shows the focus ring
// while the field has the focus from the keyboard.
class SearchField : public QWidget {
    Q_OBJECT
public:
    SearchField(const QString& placeholder, ColorSlot fill, qreal radius, int height, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    void setBusy(bool busy);
    bool isBusy() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorSlot _fill;
    qreal _radius;
    QLineEdit* _field;
    ProgressSpinner* _spinner;
    KeyboardFocus* _focus;
};

} // namespace detail
} // namespace ostrim
