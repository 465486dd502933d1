#pragma once

#include <QWidget>

namespace ostrim {

// A centred notice of the pull-request screen: a large icon, a title and a message.
class PrEmptyState : public QWidget {
    Q_OBJECT
public:
    PrEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);
    QString title() const { return _title; }
    QString message() const { return _message; }

private:
    QString _title;
    QString _message;
};

// A spinner centred in the space it is given.
QWidget* centredSpinner();

} // namespace ostrim
