// The stylesheet half of AppTheme: the component defaults mapped onto the stock widgets.
// Indicators (check boxes, radio buttons, arrows) are drawn by HalvoStyle instead, so they
// keep antialiased outlines and need no image files.
#include <QString>

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/theme/theme_images.h"

namespace ostrim {

namespace {

// Formats a colour as the value of a stylesheet property. The alpha goes out on QColor's own scale
// of 0 to 255, not as a fraction: black at alpha 51 becomes "rgba(0, 0, 0, 51)", and an opaque
// colour ends in 255. Overlay colours that are partly transparent therefore keep their alpha in
// the sheet.
QString css(const QColor& c)
{
    // Each arg() fills the lowest marker still left, so the calls have to stay in the order red,
    // green, blue, alpha.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Builds the rule that ties one step of the type scale to labels. The selector tests the dynamic
// property "textStyle", which AppTypography::apply sets to the same AppTypography::name(style), so
// the two must go on using that one function or the rule matches no label.
QString textRule(TextStyle style, const HalvoColors& colors)
{
    // Size and weight come from the table that AppTypography::font reads too, so the rule and the
    // font set on the label agree. The spec's height and letterSpacing are not written into the
    // rule.
    const auto s = AppTypography::spec(style);
    // For labelMedium this gives QLabel[textStyle="labelMedium"] with font-size 12px, font-weight
    // 500 and the palette's textSecondary. The property test makes the selector more specific than
    // the plain QWidget rule, so this colour wins over the general text colour. Neither the name
    // nor the css() text contains a percent sign, so no arg() can mistake inserted text for a
    // marker.
    return QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; color: %4; }\n")
        .arg(AppTypography::name(style))
        .arg(s.pixelSize)
        .arg(s.weight)
        .arg(css(AppTypography::color(style, colors)));
}

// {slot} stands for the slot's colour.
const char* const kTemplate = R"QSS(
QWidget {
  color: {textPrimary};
  selection-background-color: {accent}; selection-color: {onAccent};
}
QWidget:disabled { color: {textMuted}; }

QToolTip {
  background-color: {surfaceHigh}; color: {textPrimary};
  border: 1px solid {border}; border-radius: 4px; padding: 4px 8px;
  font-size: 12px; font-weight: 400;
}

QPushButton {
  background-color: {accent}; color: {onAccent};
  border: 1px solid transparent; border-radius: 6px;
  min-height: 26px; padding: 0px 12px;
  font-size: 13px; font-weight: 500;
}
QPushButton:hover { background-color: {accentHover}; }
QPushButton:pressed { background-color: {accent}; }
QPushButton:focus { border-color: {focusRing}; }
QPushButton:disabled { background-color: {surfaceHigh}; color: {textMuted}; }

QPushButton[variant="outlined"] {
  background-color: transparent; color: {textPrimary}; border: 1px solid {border};
}
QPushButton[variant="outlined"]:hover { background-color: {hoverOverlay}; }
QPushButton[variant="outlined"]:pressed { background-color: {pressedOverlay}; }
QPushButton[variant="outlined"]:focus { border-color: {focusRing}; }
QPushButton[variant="outlined"]:disabled { background-color: transparent; color: {textMuted}; }

QPushButton[variant="text"] {
  background-color: transparent; color: {accent}; border-radius: 4px; padding: 0px 8px;
}
QPushButton[variant="text"]:hover { background-color: {hoverOverlay}; }
QPushButton[variant="text"]:pressed { background-color: {pressedOverlay}; }
QPushButton[variant="text"]:disabled { background-color: transparent; color: {textMuted}; }

QPushButton[variant="danger"] { background-color: {danger}; color: {onDanger}; }
QPushButton[variant="danger"]:hover { background-color: {dangerHover}; }
QPushButton[variant="danger"]:disabled { background-color: {surfaceHigh}; color: {textMuted}; }

QToolButton {
  background-color: transparent; color: {textSecondary};
  border: none; border-radius: 4px; padding: 0px;
  min-width: 24px; min-height: 24px;
}
QToolButton:hover { background-color: {hoverOverlay}; color: {textPrimary}; }
QToolButton:pressed, QToolButton:checked { background-color: {pressedOverlay}; }
QToolButton:disabled { color: {textMuted}; }

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox {
  background-color: {surfaceRaised}; color: {textPrimary};
  border: 1px solid {border}; border-radius: 6px;
  selection-background-color: {accent}; selection-color: {onAccent};
  font-size: 13px;
}
QLineEdit, QAbstractSpinBox { padding: 7px 12px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
  subcontrol-origin: border; width: 20px; border: none; background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; margin-top: 3px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin-bottom: 3px; }
QAbstractSpinBox::up-arrow { image: {chevronUp}; width: 10px; height: 10px; }
QAbstractSpinBox::down-arrow { image: {chevronDown}; width: 10px; height: 10px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: {chevronUpMuted}; }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: {chevronDownMuted}; }
QTextEdit, QPlainTextEdit { padding: 4px 8px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus {
  border: 2px solid {accent}; padding: 6px 11px;
}
QTextEdit:focus, QPlainTextEdit:focus { padding: 3px 7px; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"] { border-color: {danger}; }
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus {
  border: 2px solid {danger};
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled {
  color: {textMuted};
}

QComboBox {
  background-color: {surfaceRaised}; color: {textPrimary};
  border: 1px solid {border}; border-radius: 6px;
  min-height: 20px; padding: 3px 8px 3px 12px;
  font-size: 13px;
}
QComboBox:hover { border-color: {textMuted}; }
QComboBox:focus, QComboBox:on { border-color: {accent}; }
QComboBox:disabled { color: {textMuted}; }
QComboBox::drop-down {
  subcontrol-origin: padding; subcontrol-position: center right;
  width: 20px; border: none; background: transparent;
}
QComboBox::down-arrow { image: {chevronDown}; width: 12px; height: 12px; }
QComboBox::down-arrow:disabled { image: {chevronDownMuted}; }
QComboBox QAbstractItemView {
  background-color: {surfaceRaised}; color: {textPrimary};
  border: 1px solid {border}; border-radius: 8px; padding: 4px; outline: 0px;
  selection-background-color: {pressedOverlay}; selection-color: {textPrimary};
}

QCheckBox, QRadioButton { color: {textPrimary}; spacing: 8px; font-size: 13px; }
QCheckBox:disabled, QRadioButton:disabled { color: {textMuted}; }

QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; }
QScrollBar::handle:vertical {
  background-color: {border}; border-radius: 3px; min-height: 24px; margin: 2px 3px;
}
QScrollBar::handle:horizontal {
  background-color: {border}; border-radius: 3px; min-width: 24px; margin: 3px 2px;
}
QScrollBar:vertical:hover QScrollBar::handle:vertical,
QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {
  background-color: {textMuted}; border-radius: 4px; margin: 2px 2px;
}
QScrollBar::handle:horizontal:hover, QScrollBar::handle:horizontal:pressed {
  background-color: {textMuted}; border-radius: 4px; margin: 2px 2px;
}
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMenu {
  background-color: {surfaceRaised}; border: 1px solid {border}; border-radius: 8px; padding: 4px;
}
QMenu::item {
  color: {textSecondary}; background-color: transparent;
  padding: 6px 12px; border-radius: 4px; font-size: 12px;
}
QMenu::item:selected { background-color: {hoverOverlay}; color: {textPrimary}; }
QMenu::item:disabled { color: {textMuted}; }
QMenu::separator { height: 1px; background-color: {border}; margin: 4px 0px; }

QAbstractItemView {
  background-color: transparent; color: {textPrimary}; border: none; outline: 0px;
  selection-background-color: {pressedOverlay}; selection-color: {textPrimary};
  font-size: 13px;
}
QListView::item, QTreeView::item { padding: 4px 12px; border-radius: 4px; }
QListView::item:hover, QTreeView::item:hover { background-color: {hoverOverlay}; }
QListView::item:selected, QTreeView::item:selected { background-color: {pressedOverlay}; color: {textPrimary}; }
QHeaderView::section {
  background-color: {surface}; color: {textSecondary}; border: none;
  border-bottom: 1px solid {border}; padding: 4px 8px; font-size: 12px; font-weight: 500;
}

QTabWidget::pane { border: none; border-top: 1px solid {border}; }
QTabBar::tab {
  background: transparent; color: {textSecondary};
  padding: 6px 12px; border: none; border-bottom: 2px solid transparent;
  font-size: 12px; font-weight: 500;
}
QTabBar::tab:hover { background-color: {hoverOverlay}; }
QTabBar::tab:selected { color: {textPrimary}; border-bottom-color: {accent}; }

QProgressBar {
  background-color: {surfaceHigh}; border: none; border-radius: 2px;
  color: {textPrimary}; text-align: center; max-height: 4px;
}
QProgressBar::chunk { background-color: {accent}; border-radius: 2px; }

QSlider::groove:horizontal { height: 4px; background: {surfaceHigh}; border-radius: 2px; }
QSlider::sub-page:horizontal { background: {accent}; border-radius: 2px; }
QSlider::handle:horizontal {
  background: {textPrimary}; width: 12px; height: 12px; margin: -4px 0px; border-radius: 6px;
}
QSlider::groove:vertical { width: 4px; background: {surfaceHigh}; border-radius: 2px; }
QSlider::add-page:vertical { background: {accent}; border-radius: 2px; }
QSlider::handle:vertical {
  background: {textPrimary}; width: 12px; height: 12px; margin: 0px -4px; border-radius: 6px;
}
QSlider::handle:hover { border: 4px solid {accentSoft}; margin: -8px 0px; border-radius: 10px; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { border: none; background-color: {border}; }
QFrame[frameShape="4"] { max-height: 1px; }
QFrame[frameShape="5"] { max-width: 1px; }
QScrollArea { background: transparent; border: none; }
QSplitter::handle { background-color: {border}; }
QSplitter::handle:horizontal { width: 1px; }
QSplitter::handle:vertical { height: 1px; }
QDialog { background-color: {surfaceRaised}; }
QGroupBox { color: {textPrimary}; border: 1px solid {border}; border-radius: 8px; margin-top: 16px; padding: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0px 4px; font-weight: 600; }
)QSS";

} // namespace

// Fills the template for one palette and adds a rule for each text style. The colours are written
// into the text as numbers, so a sheet does not follow later changes to the palette: attach and
// applyToApplication build a new one each time. A new placeholder in the template needs an entry
// in the table or a replace call of its own here, because an unknown one stays in the sheet as
// literal text.
QString AppTheme::styleSheet(const HalvoColors& c)
{
    // Maps placeholder names to the palette's colours. The pointers refer into `c` and are used
    // only during this call, so no colour is copied. The order of the entries does not matter,
    // even where one name begins another, because the closing brace is part of the text searched
    // for: "{accent}" does not match inside "{accentHover}".
    const std::pair<const char*, const QColor*> colorSlots[] = {
        {"background", &c.background},     {"surfaceRaised", &c.surfaceRaised},
        {"surfaceHigh", &c.surfaceHigh},   {"surface", &c.surface},
        {"border", &c.border},             {"textPrimary", &c.textPrimary},
        {"textSecondary", &c.textSecondary}, {"textMuted", &c.textMuted},
        {"accentHover", &c.accentHover},   {"accentSoft", &c.accentSoft},
        {"accent", &c.accent},             {"onAccent", &c.onAccent},
        {"onDanger", &c.onDanger},         {"danger", &c.danger},
        {"warning", &c.warning},           {"info", &c.info},
        {"success", &c.success},           {"hoverOverlay", &c.hoverOverlay},
        {"pressedOverlay", &c.pressedOverlay}, {"focusRing", &c.focusRing},
        {"scrim", &c.scrim},
    };
    // Every call starts from a fresh copy, so the placeholders are there again for the next
    // palette. When editing sizes in the template, keep border and padding in step: a focused line
    // edit goes from a 1px border with 7px 12px padding to 2px with 6px 11px, so the sum stays 8
    // and 13 and the text does not shift. The multi-line editors do the same with 4px 8px and 3px
    // 7px. The horizontal slider's -4px margins let its 12px handle overhang the 4px groove
    // evenly.
    QString out = QString::fromLatin1(kTemplate);
    // The hover shade of the danger button is derived, not a colour of the palette, so it is
    // filled in apart from the table. lighter(112) multiplies the HSV value by 1.12: a value of
    // 200 becomes 224.
    out.replace(QStringLiteral("{dangerHover}"), css(c.danger.lighter(112)));
    // The returned text becomes the whole value of an "image" property, so it has to be complete
    // as it stands. Spin boxes show this arrow at 10px and combo boxes at 12px, both from the same
    // image.
    out.replace(QStringLiteral("{chevronDown}"), detail::chevronImageUrl(Qt::DownArrow, c.textSecondary));
    // Stands in when a combo box or spin box is disabled, and also in the spin box's "off" state,
    // which Qt uses when the value can go no further down.
    out.replace(QStringLiteral("{chevronDownMuted}"), detail::chevronImageUrl(Qt::DownArrow, c.textMuted));
    // Only spin boxes have an up arrow. It takes textSecondary like the down arrow, so the pair
    // looks alike.
    out.replace(QStringLiteral("{chevronUp}"), detail::chevronImageUrl(Qt::UpArrow, c.textSecondary));
    // The counterpart for a disabled spin box or one that has reached its maximum.
    out.replace(QStringLiteral("{chevronUpMuted}"), detail::chevronImageUrl(Qt::UpArrow, c.textMuted));
    // Each pass replaces all occurrences of one name. A name the template does not mention changes
    // nothing.
    for (const auto& [name, color] : colorSlots) {
        // The braces are added here so that the table can hold bare names. The CSS blocks' own
        // braces are not touched, since a space or line break follows them instead of a slot name.
        out.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), css(*color));
    }
    // Runs over the enumerators by number, 0 to 14, so it relies on TextStyle having no gaps and
    // on labelSmall being the last one. A style added after labelSmall would get no rule until
    // this bound is moved.
    for (int i = 0; i <= int(TextStyle::labelSmall); ++i) {
        // These rules already hold real colours, so they can be added after the replacements.
        // Coming last, they also win over template rules of equal specificity.
        out += textRule(TextStyle(i), c);
    }
    return out;
}

} // namespace ostrim
