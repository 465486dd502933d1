#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/kit_parts.h"

class QVariantAnimation;

namespace ostrim::detail {

class PointerHover;

// One cell of the server rail: a 48 px tile with curved corners in a 56 x 48 cell, the
// selection pill at the cell's left edge and the unread dot. The whole cell takes the
// click, the hover and the tooltip.
class ServerIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 56;
    static constexpr int kCellHeight = 48;
    static constexpr int kTile = 48;
    static constexpr int kAnimationMs = 150;

    // What the tile shows: a glyph, or a server's picture with its initial as the stand-in.
    struct Content {
        QString glyph;
        int glyphSize = 0;
        ColorSlot glyphColor = nullptr; // nullptr: white
        QString initial;
        std::optional<QString> imageUrl;
    };

    ServerIcon(Content content, QString tooltip, std::function<void()> onTap, QWidget* parent = nullptr);

    void setSelected(bool selected);
    void setHasUnread(bool hasUnread);
    void setContent(Content content);
    void setTooltipText(const QString& text);
    const QString& tooltipText() const { return _name; }
    // What a click does (also Return and Space on the focused tile).
    void activate();
    bool isSelected() const { return _selected; }
    bool hasUnread() const { return _hasUnread; }
    bool isHovered() const;
    const Content& content() const { return _content; }

    // Where the pill and the corners are heading (the animations run towards these).
    int pillTarget() const;
    qreal cornerTarget() const;
    qreal pillHeight() const { return _pill; }
    qreal cornerRadius() const { return _corner; }
    bool showsDot() const { return _hasUnread && !_selected; }
    bool showsImage() const { return !_picture.isNull(); }

    QSize sizeHint() const override { return QSize(kCellWidth, kCellHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void loadImage();
    void takePicture();
    QColor foreground(const HalvoColors& c) const;

    Content _content;
    std::function<void()> _onTap;
    bool _selected = false;
    void refreshName();
    QString _name;
    bool _hasUnread = false;
    bool _shown = false;
    qreal _pill = 0;
    qreal _corner = 18;
    QVariantAnimation* _pillAnimation;
    QVariantAnimation* _cornerAnimation;
    // Lets go when a dialog's backdrop or a menu takes the pointer.
    PointerHover* _hover;
    QPixmap _picture; // cut to the tile, at the pixel ratio it was asked for
};

} // namespace ostrim::detail
