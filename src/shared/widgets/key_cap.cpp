/*
 * Draws a short text centred in a thin rounded border, as a fixed-size widget or straight onto
 * another view's painter; both ways share the static size and paint functions, so a cap comes out
 * the same in either place.
 */
#include "shared/widgets/key_cap.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "core/theme/app_typography.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

KeyCap::KeyCap(const QString& label, Look look, QWidget* parent) : QWidget(parent), _label(label), _look(look)
{
    detail::repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

KeyCap::Look KeyCap::shortcutLook(int pixelSize)
{
    // Weight and vertical inset keep the defaults of Look.
    Look look;
    look.pixelSize = pixelSize;
    look.horizontalInset = 4;
    look.text = &HalvoColors::textSecondary;
    look.fill = &HalvoColors::background;
    return look;
}

QWidget* KeyCap::row(const QString& keys, const Look& look, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setAccessibleName(keys);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowGap);
    // Skipping empty parts means doubled or trailing blanks add no empty cap; an empty string
    // gives a row without caps.
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        layout->addWidget(new KeyCap(key, look, row));
    }
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

// Measuring and painting both take their font from here; a font set in just one of them would make
// labels clip or sit loosely.
QFont KeyCap::labelFont(const Look& look)
{
    QFont f(QString::fromLatin1(AppTypography::family));
    f.setPixelSize(look.pixelSize);
    f.setWeight(QFont::Weight(look.weight));
    return f;
}

QSize KeyCap::sizeFor(const QString& label, const Look& look)
{
    // With a horizontal inset of 4, a text 20.3 px wide gives 21 + 2 * (4 + 1) = 31 px.
    const QFontMetricsF fm(labelFont(look));
    // The 1 px border sits outside the inset on every side.
    return QSize(int(std::ceil(fm.horizontalAdvance(label))) + 2 * (look.horizontalInset + 1),
                 int(std::ceil(fm.height())) + 2 * (look.verticalInset + 1));
}

void KeyCap::paint(QPainter& p, const QRect& rect, const QString& label, const Look& look, const HalvoColors& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(look.fill ? QBrush(c.*look.fill) : QBrush(Qt::NoBrush));
    // A 1 px pen is centred on its path, so moving the path in by half a pixel keeps the whole
    // line inside the rectangle.
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(labelFont(look));
    p.setPen(c.*look.text);
    p.drawText(rect, Qt::AlignCenter, label);
    p.restore();
}

QSize KeyCap::sizeHint() const { return sizeFor(_label, _look); }

void KeyCap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), _label, _look, HalvoColorsContext::colors(this));
}

} // namespace ostrim
