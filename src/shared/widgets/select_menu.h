#pragma once

#include <QMenu>

namespace ostrim::detail {

// The option list of a select: the toolkit's menu (its own keyboard handling) drawn in the
// kit's look, with a check mark column so every label lines up.
class SelectMenu : public QMenu {
    Q_OBJECT
public:
    SelectMenu(const QStringList& labels, int selected, QWidget* parent);

    int selectedIndex() const { return _selected; }
    // The option an action stands for.
    static int indexOf(const QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _selected;
};

} // namespace ostrim::detail
