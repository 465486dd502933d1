#pragma once

#include <QWidget>

namespace ostrim {

// The content of a location whose screen is not part of the client yet: its name and the
// location, nothing that looks like data.
class NotBuiltView : public QWidget {
    Q_OBJECT
public:
    NotBuiltView(const QString& screen, const QString& location, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim
