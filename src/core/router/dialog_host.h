#pragma once

#include <functional>

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace ostrim {

namespace detail {
class DialogLayer;
}

struct DialogOptions {
    // A click on the scrim outside the dialog dismisses it.
    bool barrierDismissible = true;
    // Escape dismisses it.
    bool escapeDismisses = true;
    // Where the dialog sits between the top (-1) and the bottom (1) of its area; centred at 0.
    double verticalAlignment = 0;
    // Its top edge stays where it was first placed while its height changes (a list of
    // results that shrinks as the query grows); it moves only when the area changes, or up
    // as far as the dialog would reach past the bottom.
    bool keepsTop = false;
    // Asked when the user leaves the dialog without its result (Escape, a click on the
    // scrim, the close button): it stays open unless the answer is true, as a dialog with
    // unsaved changes asks first. Unset, it goes at once.
    std::function<QCoro::Task<bool>()> mayDismiss;
};

// One open dialog. It finishes exactly once: with the result given to close(), or with an
// invalid QVariant when it is dismissed (Escape, scrim, its content or host destroyed).
// The route deletes itself shortly after it finishes; keep a QPointer to it.
class DialogRoute : public QObject {
    Q_OBJECT
public:
    QWidget* content() const { return _content.data(); }
    bool isOpen() const { return _open; }
    const DialogOptions& options() const { return _options; }
    // First close wins; later ones do nothing.
    void close(const QVariant& result = {});
    // The user leaves the dialog without its result: it closes unless its mayDismiss keeps it.
    QCoro::Task<> dismiss();

Q_SIGNALS:
    void finished(const QVariant& result);

private:
    friend class detail::DialogLayer;
    friend class DialogHost;
    DialogRoute(QWidget* content, DialogOptions options);

    QPointer<QWidget> _content;
    QPointer<detail::DialogLayer> _layer;
    DialogOptions _options;
    bool _open = true;
    bool _asking = false;
};

// The in-window dialog area over a widget (the root navigator installs one; tests and the
// gallery install their own over any widget). It covers its area, stays hidden while no
// dialog is open, and stacks open dialogs, each on its own scrim.
class DialogHost : public QWidget {
    Q_OBJECT
public:
    // The host over `area`, made on first call.
    static DialogHost* install(QWidget* area);
    // The host installed directly over `area`, or nullptr.
    static DialogHost* of(const QWidget* area);
    // The host a dialog opened from `context` goes to: that of the nearest ancestor that
    // has one, else the outermost host in the context's window; nullptr when none.
    static DialogHost* forContext(const QWidget* context);

    QWidget* area() const { return parentWidget(); }
    // Open dialogs, bottom first.
    QList<DialogRoute*> routes() const;
    DialogRoute* topRoute() const;

    DialogRoute* open(QWidget* content, DialogOptions options);

    ~DialogHost() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class detail::DialogLayer;
    explicit DialogHost(QWidget* area);
    void layerGone(detail::DialogLayer* layer);
    void keepFocusInside(QWidget* now);
    void fitToArea();

    QList<QPointer<detail::DialogLayer>> _layers;
};

// Opens `content` (ownership taken) centred over the root navigator of `context`'s window,
// below the title bar, on a scrim; nullptr (content deleted) when that window has no host.
DialogRoute* openDialog(QWidget* context, QWidget* content, DialogOptions options = {});
// The dialog's result; an invalid QVariant on dismissal or when there is no host.
QCoro::Task<QVariant> showDialog(QWidget* context, QWidget* content, DialogOptions options = {});
// The open route whose content contains the widget, or nullptr.
DialogRoute* dialogRouteOf(const QWidget* insideContent);

// The window's topmost overlay layer over its whole content (toasts live there). It lets
// mouse events through except where it has visible children and outlives every dialog.
// Made on first use; nullptr only without a context.
QWidget* rootOverlay(QWidget* context);

} // namespace ostrim
