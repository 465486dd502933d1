#pragma once

#include <QString>
#include <QWidget>

namespace ostrim {

namespace detail {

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

} // namespace detail
} // namespace ostrim
