#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>

namespace ostrim::detail {

// The server and place crumbs of the title bar, as narrow as their text and never wider
// than 360 px; a crumb that does not fit is cut with an ellipsis.
class Breadcrumb : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;
    explicit Breadcrumb(QWidget* parent = nullptr);

    const QStringList& crumbs() const { return _crumbs; }
    void setCrumbs(const QStringList& crumbs);
    // The width each crumb is drawn at within `available` (the long ones share what the
    // short ones leave).
    QList<int> crumbWidths(int available) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<int> naturalWidths() const;
    int separatorWidth() const;

    QStringList _crumbs;
};

} // namespace ostrim::detail
