#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;
class QShortcut;

namespace ostrim {

struct AppDialogOptions {
    // A glyph name shown before the title; none when empty.
    QString icon;
    // The footer buttons, left to right (normally AppDialogActions); ownership is taken.
    QList<QWidget*> actions;
    // A short note at the left of the footer bar.
    QString footer;
    // The frame's largest width: 420 for confirmations and short forms, 560 for most
    // dialogs, 720 for the widest.
    int width = 560;
    // The body scrolls when it is taller than the room left.
    bool scrollable = false;
    // What the main Return key does anywhere inside the dialog (a focused field included),
    // with no modifier held. Without it the dialog binds no key.
    std::function<void()> onSubmit;
};

// The frame of most dialogs: a 40 px header (icon, title, close button), a divider, the
// body inset by 16 px, and a footer bar with the note and the actions when there are any.
// Open it with openDialog/showDialog; the close button dismisses the dialog's route. The
// frame is at most `width` wide and 0.85 of the window's height tall.
class AppDialog : public QWidget {
    Q_OBJECT
public:
    AppDialog(const QString& title, QWidget* body, AppDialogOptions options = {}, QWidget* parent = nullptr);

    QString title() const { return _title; }
    QWidget* body() const { return _body; }
    QAbstractButton* closeButton() const { return _close; }
    // The footer bar, nullptr when there are neither actions nor a footer note.
    QWidget* footerBar() const { return _footerBar; }
    // The scroll area around the body, nullptr unless scrollable.
    QScrollArea* scrollArea() const { return _scroll; }
    int maxWidth() const { return _options.width; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void fitToWindow();

    QString _title;
    AppDialogOptions _options;
    QWidget* _body;
    QAbstractButton* _close = nullptr;
    QWidget* _footerBar = nullptr;
    QScrollArea* _scroll = nullptr;
    QShortcut* _submit = nullptr;
    QPointer<QWidget> _window;
};

} // namespace ostrim
