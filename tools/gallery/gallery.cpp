/*
 * Shows the gallery's sections twice, side by side: dark on the left, light on the right.
 * allSections() joins the lists of the single areas in the order they appear, and the Gallery
 * builds one scrolling panel per theme from the list it is given. A section's build function runs
 * once for each panel, so the two sides share no widgets. The section's title doubles as the
 * object name of its content, which is how section() finds it again.
 */
#include "gallery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/router/dialog_host.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

namespace ostrim::gallery {

namespace {

// A panel painted in its theme's page colour, whatever the application palette is.
class ThemePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoColorsContext::colors(this).background);
    }
};

} // namespace

QList<GallerySection> allSections()
{
    QList<GallerySection> sections;
    sections += kitSections();
    sections += githubSections();
    sections += serversSections();
    sections += windowSections();
    sections += voiceSections();
    sections += friendsSections();
    sections += notificationsSections();
    sections += gameSections();
    sections += membersSections();
    sections += messagesSections();
    sections += settingsSections();
    return sections;
}

Gallery::Gallery(const QList<GallerySection>& sections, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Ostrim gallery"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _dark = buildPanel(sections, false);
    _light = buildPanel(sections, true);
    row->addWidget(_dark, 1);
    row->addWidget(_light, 1);
}

QWidget* Gallery::buildPanel(const QList<GallerySection>& sections, bool light)
{
    const HalvoColors& colors = light ? HalvoColors::light() : HalvoColors::dark();
    auto* panel = new ThemePanel(this);
    panel->setObjectName(light ? QStringLiteral("lightPanel") : QStringLiteral("darkPanel"));
    // The theme is attached before the sections are built and placed in the panel.
    AppTheme::attach(panel, colors);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    panelLayout->addWidget(scroll);

    // Both the viewport and the column must leave their background unfilled, or they would cover
    // the colour the panel paints.
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(8);
    auto* heading = new QLabel(light ? QStringLiteral("Light") : QStringLiteral("Dark"));
    AppTypography::apply(heading, TextStyle::headlineSmall);
    layout->addWidget(heading);
    for (const GallerySection& s : sections) {
        layout->addSpacing(12);
        auto* title = new QLabel(s.title);
        // Without this QLabel guesses the format, and a title that looks like markup would be
        // rendered as such.
        title->setTextFormat(Qt::PlainText);
        AppTypography::apply(title, TextStyle::labelSmall);
        layout->addWidget(title);
        // The layout makes the content a child of the column, and setWidget() below puts the
        // column into the scroll area. Only then does the content belong to the panel, which
        // deletes it in the end.
        QWidget* content = s.build();
        content->setObjectName(s.title);
        layout->addWidget(content);
    }
    // Takes up the spare height when the sections are shorter than the window, so they stay
    // together at the top.
    layout->addStretch(1);
    scroll->setWidget(column);
    // setWidget turns the fill on; the panel paints the page colour.
    column->setAutoFillBackground(false);
    // Dialogs opened from this panel open over it, in its theme.
    DialogHost::install(panel);
    return panel;
}

// Searches the whole tree below the panel and returns null when nothing has that name. Titles
// should be unique within a list: of two equal ones, only one can be reached.
QWidget* Gallery::section(bool light, const QString& title) const
{
    return (light ? _light : _dark)->findChild<QWidget*>(title);
}

} // namespace ostrim::gallery
