#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"

namespace ostrim {

class UserAvatar;

namespace detail {

class Tween;

// The table's columns, left to right: the person takes what the others leave.
inline constexpr int kStatusColumn = 150;
inline constexpr int kMutualColumn = 120;
inline constexpr int kLastSeenColumn = 110;
inline constexpr int kActionsColumn = 72;
inline constexpr int kRowHeight = 36;
// A row action's button and its glyph, the size of the client's other glyphs.
inline constexpr int kActionSize = 30;
inline constexpr int kActionGlyph = 18;

// The five column boxes of a row of `width` (12 px of room at either end).
QList<QRect> tableColumns(int width, int height);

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

// One row: the cells in their columns, a hover fill and a faint rule below.
class TableRow : public QWidget {
    Q_OBJECT
public:
    TableRow(QWidget* person, QWidget* status, const QString& mutual, const QString& lastSeen, QList<RowAction*> actions,
             QWidget* parent = nullptr);
    QWidget* cell(int column) const { return _cells.value(column); }
    QList<RowAction*> actions() const { return _actions; }
    // The texts of the mutual-servers and last-seen cells.
    QString cellText(int column) const;
    bool isHovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QList<QWidget*> _cells;
    QWidget* _actionBox;
    QList<RowAction*> _actions;
    bool _hovered = false;
};

// The column titles above the friend rows.
class TableHeader : public QWidget {
    Q_OBJECT
public:
    explicit TableHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small upper-case label above a group of rows.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// The empty state of a segment: a glyph, a title and a line below it.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(QWidget* parent = nullptr);
    void set(const QString& icon, const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;

private:
    GlyphView* _icon = nullptr;
    TextLabel* _title;
    TextLabel* _subtitle;
};

// The font of the column titles and section labels.
QFont tableCaptionFont();

} // namespace detail
} // namespace ostrim
