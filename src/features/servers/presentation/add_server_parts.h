#pragma once

#include <QAbstractButton>
#include <QFont>

#include "shared/widgets/pressable.h"

namespace ostrim::detail {

class Tween;

// The clickable card of the add-server dialog: a glyph in a tinted square, a title over a
// subtitle and a chevron; its fill and border follow the hover.
class ActionCard : public Pressable {
    Q_OBJECT
public:
    ActionCard(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QString title() const { return _title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _glyph;
    QString _title;
    QString _subtitle;
    Tween* _hover;
};

// One template choice: a glyph, a label and a two-line description in a 130 px card.
class TemplateCard : public Pressable {
    Q_OBJECT
public:
    static constexpr int kWidth = 130;

    TemplateCard(const QString& key, const QString& label, const QString& glyph, const QString& description,
                 QWidget* parent = nullptr);
    QString key() const { return _key; }
    QString label() const { return _label; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    static QFont descriptionFont();

    QString _key;
    QString _label;
    QString _glyph;
    QString _description;
    bool _selected = false;
    Tween* _selection;
};

} // namespace ostrim::detail
