/*
 * Builds the parts the signed-out forms are put together from: the mark, a labelled field with its
 * error, a centred scrolling page and a line ending in a link. Callers fill the page's column; a
 * resize of the scroll viewport or a direct call to centre() then sets the gap above the form.
 * Colours read while painting need just a repaint when the theme changes, whereas those stored in
 * icons and in the shadow effect have to be set again.
 */
#include "features/auth/presentation/auth_form.h"

#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

namespace {

constexpr int kFormWidth = 400;

// The accent tile with the bolt; its shadow is the accent at 40 %.
class LogoTile : public QWidget {
public:
    explicit LogoTile(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        _shadow = new QGraphicsDropShadowEffect(this);
        _shadow->setOffset(0, 8);
        _shadow->setBlurRadius(24);
        // The widget takes ownership of the effect; _shadow is kept only to recolour it.
        setGraphicsEffect(_shadow);
        refresh();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The effect holds a copy of the accent, so a repaint alone would leave the shadow in the
        // old theme's colour.
        if (detail::isThemeChange(event)) {
            refresh();
        }
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawRoundedRect(rect(), 12, 12);
        // A 22 px glyph in a 40 px tile leaves 9 px on each side.
        Icons::paint(p, QRectF(9, 9, 22, 22), QStringLiteral("bolt"), c.onAccent);
    }

private:
    void refresh()
    {
        QColor shadow = HalvoColorsContext::colors(this).accent;
        shadow.setAlphaF(0.4);
        _shadow->setColor(shadow);
        update();
    }
    QGraphicsDropShadowEffect* _shadow;
};

// "OSTRIM" in the accent colour, spaced out.
class LogoName : public QWidget {
public:
    explicit LogoName(QWidget* parent) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedHeight(AppTypography::lineHeight(TextStyle::titleLarge));
        // The logo's layout aligns this widget to the centre, which gives it no more than its
        // hinted width, and it has no size hint of its own. Without this minimum it would have no
        // width to draw in.
        setMinimumWidth(QFontMetrics(font()).horizontalAdvance(text()) + 4);
        setAccessibleName(text());
    }
    static QString text() { return QStringLiteral("OSTRIM"); }
    // Hides QWidget::font() on purpose of use here: the constructor measures and paintEvent draws
    // with this same font, so the width reserved fits the text, letter spacing included.
    static QFont font()
    {
        QFont f = AppTypography::font(TextStyle::titleLarge);
        f.setPixelSize(16);
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        return f;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(HalvoColorsContext::colors(this).accent);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

HalvoLogo::HalvoLogo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("halvoLogo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LogoTile(this), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(new LogoName(this), 0, Qt::AlignHCenter);
}

AuthField::AuthField(const QString& label, const QString& glyph, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _edit(new QLineEdit(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = new detail::TextLabel(label, TextStyle::labelMedium, &HalvoColors::textSecondary, this);
    // A mnemonic in the caption, if it has one, leads to the field.
    caption->setBuddy(_edit);
    column->addWidget(caption);
    column->addSpacing(6);
    _edit->setAccessibleName(label);
    _edit->setMinimumHeight(36);
    column->addWidget(_edit);
    _errorLabel = new detail::TextLabel(TextStyle::bodySmall, &HalvoColors::danger, this);
    _errorLabel->setWordWrap(true);
    _errorLabel->setContentsMargins(0, 4, 0, 0);
    // A hidden label takes no room in the column, so a field without a fault is only as tall as
    // its caption and edit.
    _errorLabel->hide();
    column->addWidget(_errorLabel);
    _leading = _edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    markDecorative(_leading);
    refreshGlyphs();
}

// None clears an earlier fault: the label is emptied and hidden and the property goes back to
// false, so a form can pass on the result of a check as it is.
void AuthField::setError(const std::optional<QString>& error)
{
    _error = error;
    _errorLabel->setText(error.value_or(QString()));
    _errorLabel->setVisible(error.has_value());
    _edit->setProperty("error", error.has_value());
    // The stylesheet reads the property only when the style is applied again.
    _edit->style()->unpolish(_edit);
    _edit->style()->polish(_edit);
}

// The button only calls onToggle and changes nothing itself; the owner has to answer with
// setHidden(), which switches the echo mode and the icon. That lets one button govern several
// fields. Each call adds another action, so call it once per field.
void AuthField::addRevealButton(std::function<void()> onToggle)
{
    _reveal = _edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    _reveal->setObjectName(QStringLiteral("revealPassword"));
    makeFieldActionFocusable(_reveal);
    connect(_reveal, &QAction::triggered, this, [onToggle = std::move(onToggle)] { onToggle(); });
    refreshGlyphs();
}

void AuthField::setHidden(bool hidden)
{
    _hidden = hidden;
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    refreshGlyphs();
}

void AuthField::changeEvent(QEvent* event)
{
    if (detail::isThemeChange(event)) {
        refreshGlyphs();
    }
    QWidget::changeEvent(event);
}

void AuthField::refreshGlyphs()
{
    // Icons are drawn in a fixed colour, so they are made again for each theme as well as for each
    // change of _hidden.
    const HalvoColors& c = HalvoColorsContext::colors(this);
    _leading->setIcon(Icons::icon(_glyph, c.textMuted, 18));
    // Null in a field without an eye button, and also during the constructor's own call.
    if (_reveal) {
        // The glyph shows the present state and the tooltip what a click will do: hidden text has
        // the crossed-out eye and "Show password".
        _reveal->setIcon(Icons::icon(_hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                     c.textMuted, 18));
        _reveal->setToolTip(_hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
        // The button the field draws for the action takes its name from the action's text.
        _reveal->setText(_reveal->toolTip());
    }
}

AuthPage::AuthPage(int inset, QWidget* parent) : QWidget(parent), _inset(inset)
{
    detail::repaintOnThemeChange(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made without a parent because the scroll area takes it over below.
    auto* area = new QWidget;
    _centring = new QVBoxLayout(area);
    _centring->setContentsMargins(inset, inset, inset, inset);
    // Above the form a fixed gap set from the page's height, below it what remains: a taller
    // form does not move up as two stretches would move it.
    _above = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    _centring->addItem(_above);
    _form = new QWidget(area);
    _form->setObjectName(QStringLiteral("authForm"));
    _form->setMaximumWidth(kFormWidth);
    _form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _column = new QVBoxLayout(_form);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The form takes the width up to its maximum; the two stretches share the rest evenly.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(_form, 1000);
    row->addStretch(1);
    _centring->addLayout(row);
    _centring->addStretch(1);
    // It keeps the focused field in view; the page paints its own colour behind the form.
    QScrollArea* scroll = detail::bareScrollArea(area, this);
    _viewport = scroll->viewport();
    // The gap depends on the viewport's size, not the page's, so the viewport's resize events are
    // the ones to watch.
    _viewport->installEventFilter(this);
    outer->addWidget(scroll);
}

void AuthPage::centre()
{
    // The width the form will get, worked out beforehand because the layout may not have run yet.
    // With an inset of 24, a viewport 800 wide gives min(400, 752) = 400 and one 300 wide gives
    // 252.
    const int width = std::min(kFormWidth, std::max(0, _viewport->width() - 2 * _inset));
    // Wrapped labels grow taller as the form narrows, so the height is asked for at that width
    // when the form supports it.
    const int height = _form->hasHeightForWidth() ? _form->heightForWidth(width) : _form->sizeHint().height();
    // Half of the height left over: a viewport 700 high, an inset of 24 and a form of 500 give
    // (700 - 48 - 500) / 2 = 76. A form taller than the page gives 0, so it starts at the inset
    // and scrolls.
    const int gap = std::max(0, (_viewport->height() - 2 * _inset - height) / 2);
    if (_above->sizeHint().height() != gap) {
        _above->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A spacer already in a layout does not announce its new size; without this the layout
        // would go on using the old one.
        _centring->invalidate();
    }
}

bool AuthPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _viewport && event->type() == QEvent::Resize) {
        centre();
    }
    // The event is passed on, not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void AuthPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

QWidget* authLinkLine(const QString& lead, QWidget* button)
{
    // Has no parent yet; the layout the caller adds it to takes it over, along with the button
    // placed in it.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(new detail::TextLabel(lead, TextStyle::bodySmall, nullptr, line));
    row->addWidget(button);
    row->addStretch(1);
    return line;
}

} // namespace ostrim
