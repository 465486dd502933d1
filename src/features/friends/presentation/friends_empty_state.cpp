/*
 * Shows a centred glyph, title and subtitle, where the labels live as long as the widget and the
 * glyph is created by the first `set` call and replaced when the icon changes.
 */
#include "features/friends/presentation/friends_empty_state.h"

#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

EmptyState::EmptyState(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    _title = new TextLabel(TextStyle::titleMedium, &HalvoColors::textPrimary, this);
    _subtitle = new TextLabel(TextStyle::bodyMedium, &HalvoColors::textMuted, this);
    _title->setAlignment(Qt::AlignHCenter);
    _subtitle->setAlignment(Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(_title, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(_subtitle, 0, Qt::AlignHCenter);
    // With stretch 1 above and 2 below, the content sits a third of the way down the spare height.
    column->addStretch(2);
}

void EmptyState::set(const QString& icon, const QString& title, const QString& subtitle)
{
    if (!_icon || _icon->glyph() != icon) {
        // Deleting the old view also takes it out of the layout, so index 1 is again the place
        // right after the top stretch.
        delete _icon;
        _icon = new GlyphView(icon, 40, &HalvoColors::textMuted, QSize(48, 48), this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, _icon, 0, Qt::AlignHCenter);
    }
    _title->setText(title);
    _subtitle->setText(subtitle);
}

QString EmptyState::title() const { return _title->text(); }
QString EmptyState::subtitle() const { return _subtitle->text(); }

} // namespace ostrim::detail
