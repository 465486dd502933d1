#pragma once

#include <QWidget>

#include "gallery_section.h"

namespace ostrim::gallery {

// Every section twice, side by side: in the dark theme on the left and the light theme on
// the right, each panel with its own dialog host.
class Gallery : public QWidget {
    Q_OBJECT
public:
    explicit Gallery(const QList<GallerySection>& sections = allSections(), QWidget* parent = nullptr);

    QWidget* darkPanel() const { return _dark; }
    QWidget* lightPanel() const { return _light; }
    // The content of a section in one panel, found by its title.
    QWidget* section(bool light, const QString& title) const;

private:
    QWidget* buildPanel(const QList<GallerySection>& sections, bool light);

    QWidget* _dark;
    QWidget* _light;
};

} // namespace ostrim::gallery
