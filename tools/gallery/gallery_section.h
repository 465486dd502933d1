#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace ostrim::gallery {

// One block of the gallery: a title and a function that builds the views to show. It is
// called once per theme panel; the widget it returns is placed in that panel, so it
// inherits the panel's palette and opens its dialogs over that panel.
struct GallerySection {
    QString title;
    std::function<QWidget*()> build;
};

// The UI kit's sections. An area adds its own function of this shape and one line to
// allSections() in gallery.cpp.
QList<GallerySection> kitSections();
// The agent and GitHub views (github_sections.cpp).
QList<GallerySection> githubSections();
QList<GallerySection> serversSections();
// The title bar, the command palette and the shortcut sheet (window_sections.cpp).
QList<GallerySection> windowSections();
// The voice views over a scripted call (voice_sections.cpp).
QList<GallerySection> voiceSections();
// The friends page, the user search and the direct-message pane (friends_sections.cpp).
QList<GallerySection> friendsSections();
// The notification toasts, the bell and its panel (notifications_sections.cpp).
QList<GallerySection> notificationsSections();
// The game room, the match cards and the Steam dialogs (game_sections.cpp).
QList<GallerySection> gameSections();
QList<GallerySection> membersSections();
// The channel screen, the composer, the emoji picker and every state of a message row
// (messages_sections.cpp).
QList<GallerySection> messagesSections();
// The settings rows and groups (settings_sections.cpp).
QList<GallerySection> settingsSections();

QList<GallerySection> allSections();

} // namespace ostrim::gallery
