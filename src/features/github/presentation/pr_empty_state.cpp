/*
 * Builds two placeholders, a notice with glyph, title and message and a bare progress spinner.
 * Both are centred vertically by equal stretches above and below the content.
 */
#include "features/github/presentation/pr_empty_state.h"

#include <QVBoxLayout>

#include "features/github/presentation/card_parts.h"

namespace ostrim {

PrEmptyState::PrEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent), _title(title), _message(message)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* block = new QWidget;
    // Caps the line length: in a wide pane the labels still wrap within 320 px and the block is
    // centred as a whole.
    block->setMaximumWidth(320);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new detail::GlyphView(icon, 40, &HalvoColors::textMuted, QSize(48, 48)), 0, Qt::AlignHCenter);
    auto* titleLabel = new detail::TextLabel(title, TextStyle::titleSmall);
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto* messageLabel = new detail::TextLabel(message, TextStyle::bodySmall, &HalvoColors::textMuted);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    column->addWidget(messageLabel);
    outer->addStretch(1);
    outer->addWidget(block, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

// The widget is returned without a parent, so the caller owns it until it is put into a layout or
// given a parent.
QWidget* centredSpinner()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("loadingSpinner"));
    auto* layout = new QVBoxLayout(w);
    layout->addStretch(1);
    layout->addWidget(new ProgressSpinner(24, 2.5, &HalvoColors::accent), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return w;
}

} // namespace ostrim
