#pragma once

#include <QAbstractButton>
#include <QString>

namespace ostrim::detail {

class KeyboardFocus;

// "Join Voice": a fully rounded button, white on the online colour.
class PillButton : public QAbstractButton {
public:
    PillButton(const QString& glyph, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    KeyboardFocus* _keyboardFocus = nullptr;
};

} // namespace ostrim::detail
