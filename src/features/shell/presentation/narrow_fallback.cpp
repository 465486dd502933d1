/*
 * Paints a plain page with an icon, a title and a sentence that names the minimum width, all
 * centred. The threshold serves only to build that sentence: nothing here measures the window, so
 * whoever creates the page decides when it is shown.
 */
#include "features/shell/presentation/narrow_fallback.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
// The accent tile with the chat bubble.
class BubbleTile : public QWidget {
public:
    explicit BubbleTile(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        detail::repaintOnThemeChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawRoundedRect(rect(), 12, 12);
        // An inset of 10 px on each side centres the 20 px icon in the 40 px tile.
        Icons::paint(p, QRectF(10, 10, 20, 20), QStringLiteral("chat_bubble_outline"), c.onAccent);
    }
};
} // namespace

QString NarrowFallback::message(int threshold)
{
    // A threshold of 900 reads "at least 900px across".
    return QStringLiteral("The desktop app needs at least %1px across. Resize the window, or open Ostrim on a larger screen.")
        .arg(threshold);
}

NarrowFallback::NarrowFallback(int threshold, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("narrowFallback"));
    detail::repaintOnThemeChange(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // Shares the spare height equally with the stretch at the end, which keeps the group in the
    // middle.
    column->addStretch(1);
    column->addWidget(new BubbleTile(this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = new detail::TextLabel(QStringLiteral("Ostrim needs a wider window"), TextStyle::titleMedium, nullptr, this);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(4);
    auto* text = new detail::TextLabel(message(threshold), TextStyle::bodySmall, nullptr, this);
    // The label is added to the column without an alignment, so it spans the full width, wraps
    // there and centres its own lines.
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}

void NarrowFallback::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

} // namespace ostrim
