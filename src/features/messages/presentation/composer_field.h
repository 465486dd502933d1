#pragma once

#include <functional>

#include <QPlainTextEdit>
#include <QSize>

class QKeyEvent;

namespace ostrim::detail {

// The composer's text field: grows from one to three lines, then scrolls; holds at most
// kMaxMessageLength code units whatever is typed or pasted.
class ComposerField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 3;
    // What the empty field says, and the shorter form where that does not fit.
    static constexpr const char* kPlaceholder = "Send a message... (/ for commands)";
    static constexpr const char* kShortPlaceholder = "Send a message...";

    explicit ComposerField(QWidget* parent = nullptr);
    // Whether the user has placed the caret (the field had the focus once): an emoji goes
    // there, else at the end.
    bool caretPlaced() const { return _caretPlaced; }

    // Keys the composer handles before the field; true consumes the key.
    std::function<bool(QKeyEvent*)> onKey;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void enforceLimit(int position, int added);
    void fitHeight();
    void fitPlaceholder();

    bool _caretPlaced = false;
    bool _trimming = false;
};

} // namespace ostrim::detail
