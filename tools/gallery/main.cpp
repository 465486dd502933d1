/*
 * Applies the dark theme to the application before the gallery window is built and shown.
 */
#include <QApplication>

#include "core/theme/app_theme.h"
#include "gallery.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ostrim::AppTheme::applyToApplication(ostrim::HalvoColors::dark());
    ostrim::gallery::Gallery gallery;
    gallery.resize(1280, 900);
    gallery.show();
    return app.exec();
}
