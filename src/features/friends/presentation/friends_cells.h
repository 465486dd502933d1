#pragma once

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/pressable.h"

namespace ostrim {

class UserAvatar;

namespace detail {

class Tween;

// A small icon button of a row: full strength while the row is hovered, faint otherwise,
// clickable in both.
class RowAction : public Pressable {
    Q_OBJECT
public:
    RowAction(const QString& glyph, const QString& toolTip, bool danger, std::function<void()> onPressed,
              QWidget* parent = nullptr);
    QString glyph() const { return _glyph; }
    QString toolTipText() const { return _tip; }
    bool isDanger() const { return _danger; }
    void setDimmed(bool dimmed);
    bool isDimmed() const { return _dimmed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QString _tip;
    bool _danger;
    bool _dimmed = true;
};

// Avatar with its presence dot, name and "@" handle.
class PersonCell : public QWidget {
    Q_OBJECT
public:
    PersonCell(const QString& userId, const QString& username, const std::optional<QString>& displayName,
               const std::optional<QString>& avatarUrl, int status, QWidget* parent = nullptr);
    UserAvatar* avatar() const { return _avatar; }
    QString name() const { return _name; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _name;
    QString _handle;
    UserAvatar* _avatar;
};

// A presence dot and the status text (or the presence's own name).
class StatusCell : public QWidget {
    Q_OBJECT
public:
    StatusCell(int status, const std::optional<QString>& statusText, QWidget* parent = nullptr);
    QString text() const { return _text; }

    // "Online", "Idle", "Do not disturb", or "Offline" for any other code.
    static QString presenceLabel(int status);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    static QFont textFont();
    QRectF textBox() const;

    int _status;
    QString _text;
};

} // namespace detail
} // namespace ostrim
