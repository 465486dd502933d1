#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "shared/widgets/cover_picture.h"

namespace ostrim::detail {

// The picture across the top of the profile card: the banner image cover-fitted, or the
// diagonal gradient, with a line under it. Its top corners follow the card's.
class ProfileBanner : public QWidget {
public:
    // `height` is the picture's; the line takes one pixel more.
    ProfileBanner(const std::optional<QString>& url, int height, int cornerRadius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _height;
    int _radius;
    CoverPicture _picture;
};

} // namespace ostrim::detail
