#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace ostrim::detail {

class ElidedLabel;

struct VoiceUserInfo {
    QString userId;
    QString name;
    bool muted = false;
    bool deafened = false;
    bool streaming = false;
    bool speaking = false;
    bool locallyMuted = false;
    bool own = false;
    bool operator==(const VoiceUserInfo&) const = default;
};

// One person in the channel: a ringed initial (green and glowing while speaking), the name and
// the chips that apply. A secondary click or a long press asks for the person's menu.
class VoiceUserTile : public QWidget {
    Q_OBJECT
public:
    explicit VoiceUserTile(const VoiceUserInfo& info, int longPressMs = 500, QWidget* parent = nullptr);
    void setInfo(const VoiceUserInfo& info);
    const VoiceUserInfo& info() const { return _info; }
    // The letters in the circle, as the rest of the client gives them.
    QString shownInitials() const;
    QStringList chipLabels() const;
    QSize sizeHint() const override { return QSize(240, 48); }

Q_SIGNALS:
    void menuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuildChips();

    VoiceUserInfo _info;
    QWidget* _chips;
    ElidedLabel* _name;
    QTimer _longPress;
};

} // namespace ostrim::detail
