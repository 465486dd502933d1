#pragma once

#include <optional>

#include <QString>

#include "shared/widgets/pressable.h"

namespace ostrim::detail {

// The profile card's small actions ("Add friend", "More"): a 26 px square with a thin
// outline and a small glyph, its label as tooltip and accessible name.
class OutlinedGlyphButton : public Pressable {
public:
    OutlinedGlyphButton(const QString& glyph, const QString& label, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
};

// "Message @name" on a bar across the card with the send glyph at its end.
class MessageBar : public Pressable {
public:
    MessageBar(const std::optional<QString>& username, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim::detail
