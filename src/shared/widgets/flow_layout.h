#pragma once

#include <QLayout>
#include <QList>

namespace ostrim {

// Lays its items out left to right and starts a new line where the next one would not
// fit (Qt has no such layout). Hidden items take no room. Lines can sit at the start or
// the end of the width, and items in a line at its top, middle or bottom.
class FlowLayout : public QLayout {
public:
    // `lineSpacing` below 0 takes `spacing`.
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, int lineSpacing = -1);
    ~FlowLayout() override;

    // Qt::AlignLeft (the default), Qt::AlignRight or Qt::AlignHCenter.
    void setLineAlignment(Qt::Alignment alignment);
    // Qt::AlignTop (the default), Qt::AlignVCenter or Qt::AlignBottom.
    void setItemAlignment(Qt::Alignment alignment);
    // Each item as tall as the tallest of its line (up to its own maximum), so that cards
    // side by side end at one line.
    void setItemsFillLine(bool fill);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _gap;
    int _lineGap;
    Qt::Alignment _lineAlignment = Qt::AlignLeft;
    Qt::Alignment _itemAlignment = Qt::AlignTop;
    bool _fillLine = false;
};

} // namespace ostrim
