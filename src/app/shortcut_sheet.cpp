/*
 * Holds a fixed table of shortcuts, lays it out as a scrollable sheet and shows that sheet as a
 * dialog. The sheet's constructor walks the table once and builds the rows up front, while
 * painting adds just the rounded background and border. A flag shared by the calls that open the
 * sheet keeps a second one from stacking on the first.
 */
#include "app/shortcut_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "shared/widgets/kit_accessibility.h"
#include "core/router/dialog_host.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/key_cap.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr int kInset = 16;
constexpr int kRowHeight = 28;
constexpr qreal kRadius = 12;

KeyCap::Look chipLook()
{
    KeyCap::Look look;
    look.text = &HalvoColors::textSecondary;
    return look;
}
} // namespace

const QList<ShortcutSheetEntry>& shortcutSheetEntries()
{
    // Built on the first call and shared by later ones. Entries of one group must stay next to
    // each other: the sheet starts a heading whenever the group differs from the entry before, so
    // a Navigate line placed after Voice would get a second NAVIGATE heading.
    static const QList<ShortcutSheetEntry> entries{
        {QStringLiteral("Navigate"), QStringLiteral("Command palette"), QStringLiteral("Ctrl K")},
        {QStringLiteral("Navigate"), QStringLiteral("Search in channel"), QStringLiteral("Ctrl F")},
        {QStringLiteral("Navigate"), QStringLiteral("Previous / next channel"), QStringLiteral("Ctrl Alt \u2191 \u2193")},
        {QStringLiteral("Navigate"), QStringLiteral("Jump to server"), QStringLiteral("Ctrl 1-9")},
        {QStringLiteral("Layout"), QStringLiteral("Toggle sidebar"), QStringLiteral("Ctrl B")},
        {QStringLiteral("Layout"), QStringLiteral("Toggle members"), QStringLiteral("Ctrl \u21E7 M")},
        {QStringLiteral("Layout"), QStringLiteral("Settings"), QStringLiteral("Ctrl ,")},
        {QStringLiteral("Voice"), QStringLiteral("Mute / unmute"), QStringLiteral("Ctrl \u21E7 D")},
        {QStringLiteral("Voice"), QStringLiteral("Deafen"), QStringLiteral("Ctrl \u21E7 H")},
        {QStringLiteral("Composer"), QStringLiteral("Send"), QStringLiteral("Enter")},
        {QStringLiteral("Composer"), QStringLiteral("Newline"), QStringLiteral("\u21E7 Enter")},
        {QStringLiteral("Composer"), QStringLiteral("Cancel reply / close"), QStringLiteral("Esc")},
    };
    return entries;
}

namespace detail {

ShortcutSheet::ShortcutSheet(QWidget* parent) : QWidget(parent)
{
    // A reader meets the sheet as a dialog named by its title.
    markAsDialog(this);
    setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("shortcutSheet"));
    setMaximumWidth(maxWidth);
    setFocusPolicy(Qt::StrongFocus);

    _body = new QWidget;
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    column->addWidget(new TextLabel(QStringLiteral("Keyboard shortcuts"), TextStyle::titleMedium, nullptr, _body));
    column->addSpacing(12);
    // Starts empty, which no entry's group is, so the first entry gets a heading too.
    QString group;
    for (const ShortcutSheetEntry& e : shortcutSheetEntries()) {
        if (e.group != group) {
            group = e.group;
            // For the first group this adds to the 12 under the title, making 24; later headings
            // have 12 above them.
            column->addSpacing(12);
            column->addWidget(new TextLabel(group.toUpper(), TextStyle::labelSmall, nullptr, _body));
            column->addSpacing(6);
        }
        auto* row = new QWidget(_body);
        row->setFixedHeight(kRowHeight);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // Stretch 1 gives the label the row's spare width, which pushes the key cap to the right
        // edge.
        line->addWidget(new TextLabel(e.label, TextStyle::bodySmall, nullptr, row), 1);
        line->addWidget(new KeyCap(e.keys, chipLook(), row));
        column->addWidget(row);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(bareScrollArea(_body, this));
}

QSize ShortcutSheet::sizeHint() const
{
    // The 2 covers the outer layout's margin of 1 above and below the body: a body hint of 400
    // gives 402.
    return QSize(maxWidth, _body->sizeHint().height() + 2);
}

void ShortcutSheet::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    paintRoundedBox(p, QRectF(rect()), c.surfaceRaised, c.border, kRadius);
}

} // namespace detail

QCoro::Task<> showShortcutSheet(QWidget* context)
{
    // Ctrl+slash reaches the keys again from inside the open sheet: one sheet is enough.
    static bool open = false;
    // Returns before the guard below exists, so a refused second call does not clear the flag that
    // the open sheet still relies on.
    if (open) {
        co_return;
    }
    open = true;
    // A sheet that fails to show must not keep the keys from opening the next one.
    struct Reopenable {
        ~Reopenable() { open = false; }
    } reopenable;
    co_await showDialog(context, new detail::ShortcutSheet);
}

} // namespace ostrim
