#pragma once

#include <QAbstractButton>
#include <QString>

#include "shared/widgets/pressable.h"

namespace ostrim::detail {

class KeyboardFocus;

// "Join Voice": a fully rounded button, white on the online colour.
class PillButton : public Pressable {
public:
    PillButton(const QString& glyph, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
};

} // namespace ostrim::detail
