#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace ostrim::detail {

// A small glyph and text in one colour ("Muted", "Sharing").
class StatusChip : public QWidget {
    Q_OBJECT
public:
    StatusChip(const QString& glyph, const QString& label, QColor color, QWidget* parent = nullptr);
    QString label() const { return _label; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QString _label;
    QColor _color;
};

} // namespace ostrim::detail
