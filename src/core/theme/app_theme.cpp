#include "core/theme/app_theme.h"

#include <optional>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_style.h"
#include "core/theme/icons.h"

namespace ostrim {

namespace {

// The palette attached to one widget lives in a child object of it, so it goes with the
// widget and references handed out stay valid while the widget lives.
constexpr const char* kPaletteProperty = "_halvo_colors";

class PaletteTag : public QObject {
public:
    explicit PaletteTag(QObject* parent, const HalvoColors& c) : QObject(parent), colors(c) {}
    HalvoColors colors;
};

std::optional<HalvoColors>& appColors()
{
    static std::optional<HalvoColors> colors;
    return colors;
}

std::optional<QPalette>& savedPlatformPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

int installing = 0;

struct Installing {
    Installing() { ++installing; }
    ~Installing() { --installing; }
};

} // namespace

const HalvoColors* AppTheme::attachedTo(const QWidget* widget)
{
    if (!widget) {
        return nullptr;
    }
    const QVariant tag = widget->property(kPaletteProperty);
    if (!tag.isValid()) {
        return nullptr;
    }
    auto* t = static_cast<PaletteTag*>(tag.value<QObject*>());
    return t ? &t->colors : nullptr;
}

void AppTheme::attach(QWidget* root, const HalvoColors& colors, Sheet sheet)
{
    HalvoStyle::install();
    // A widget that the stylesheet polishes before it has its place (built on its own, then
    // put in a scroll area or a dialog) keeps the font it resolved then, which comes from the
    // application: that font must be the type scale's family as well.
    if (QApplication::font().family() != QLatin1String(AppTypography::family)) {
        QApplication::setFont(AppTypography::font(TextStyle::bodyMedium));
    }
    if (auto* existing = const_cast<HalvoColors*>(attachedTo(root))) {
        *existing = colors;
    } else {
        root->setProperty(kPaletteProperty, QVariant::fromValue<QObject*>(new PaletteTag(root, colors)));
    }
    if (!root->testAttribute(Qt::WA_SetFont)) {
        root->setFont(AppTypography::font(TextStyle::bodyMedium));
    }
    root->setPalette(palette(colors));
    if (sheet == Sheet::own) {
        root->setStyleSheet(styleSheet(colors));
    } else if (!root->styleSheet().isEmpty()) {
        root->setStyleSheet(QString());
    }
}

void AppTheme::applyToApplication(const HalvoColors& colors)
{
    if (!savedPlatformPalette()) {
        savedPlatformPalette() = QGuiApplication::palette();
    }
    HalvoStyle::install();
    // Adding a font to the font database drops every font loaded until then: the icon font
    // goes in before any text is laid out, or the first screen's fonts are loaded twice.
    Icons::available();
    appColors() = colors;
    const Installing guard;
    QApplication::setFont(AppTypography::font(TextStyle::bodyMedium));
    QApplication::setPalette(palette(colors));
    qApp->setStyleSheet(styleSheet(colors));
}

const HalvoColors* AppTheme::applicationColors() { return appColors() ? &*appColors() : nullptr; }

QPalette AppTheme::platformPalette()
{
    return savedPlatformPalette() ? *savedPlatformPalette() : QGuiApplication::palette();
}

void AppTheme::refreshPlatformPalette()
{
    if (!appColors()) {
        savedPlatformPalette().reset(); // nothing of ours installed: the platform's is read live
        return;
    }
    const Installing guard;
    const QPalette ours = QGuiApplication::palette();
    // A palette that sets no role resolves wholly to the platform's.
    QPalette none;
    none.setResolveMask(0);
    QApplication::setPalette(none);
    savedPlatformPalette() = QGuiApplication::palette();
    QApplication::setPalette(ours);
}

bool AppTheme::isInstalling() { return installing > 0; }

QPalette AppTheme::palette(const HalvoColors& c)
{
    const QColor shadow = c.background.lightness() > 127 ? QColor::fromRgba(0x33000000) : QColor(Qt::black);
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? c.textMuted : c.textPrimary;
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c.surfaceRaised);
        p.setColor(group, QPalette::AlternateBase, c.surface);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, c.textMuted);
        p.setColor(group, QPalette::Button, disabled ? c.surfaceHigh : c.surfaceRaised);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, c.onDanger);
        p.setColor(group, QPalette::Highlight, c.accent);
        p.setColor(group, QPalette::HighlightedText, c.onAccent);
        p.setColor(group, QPalette::ToolTipBase, c.surfaceHigh);
        p.setColor(group, QPalette::ToolTipText, c.textPrimary);
        p.setColor(group, QPalette::Link, c.accent);
        p.setColor(group, QPalette::LinkVisited, c.accent);
        p.setColor(group, QPalette::Light, c.surfaceHigh);
        p.setColor(group, QPalette::Midlight, c.border);
        p.setColor(group, QPalette::Mid, c.border);
        p.setColor(group, QPalette::Dark, c.surface);
        p.setColor(group, QPalette::Shadow, shadow);
    }
    return p;
}

const HalvoColors& HalvoColorsContext::colors(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const HalvoColors* c = AppTheme::attachedTo(w)) {
            return *c;
        }
    }
    if (appColors()) {
        return *appColors();
    }
    return HalvoColors::dark();
}

} // namespace ostrim
