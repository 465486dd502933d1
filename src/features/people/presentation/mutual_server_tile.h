#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "shared/widgets/cover_picture.h"

namespace ostrim::detail {

// One server in common on the profile card: its icon, or a text tile (its initials, or "+2"
// for the rest), with the server's name as tooltip.
class MutualServerTile : public QWidget {
public:
    MutualServerTile(QString label, const std::optional<QString>& iconUrl, const QString& tip, QWidget* parent);
    QString label() const { return _label; }
    QString tip() const { return _tip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    QString _tip;
    CoverPicture _picture;
};

} // namespace ostrim::detail
