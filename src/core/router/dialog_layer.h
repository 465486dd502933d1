#pragma once

#include <QPointer>
#include <QWidget>

namespace ostrim {
class DialogRoute;
class DialogHost;
}

namespace ostrim::detail {

// One open dialog inside a host: the scrim over the whole host with the content centred
// on it. It handles the dismissal gestures and keeps Tab inside the dialog.
class DialogLayer : public QWidget {
    Q_OBJECT
public:
    DialogLayer(DialogHost* host, DialogRoute* route, QWidget* content);
    ~DialogLayer() override;

    DialogRoute* route() const { return _route.data(); }
    QWidget* content() const { return _content.data(); }
    // Hides the layer, returns focus to where it was before the dialog opened and deletes
    // the layer (and the content) on the next turn.
    void teardown();
    // Focus on the dialog's first focusable widget (the layer itself when there is none).
    void focusFirst();
    void layoutContent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismiss();
    QList<QWidget*> tabChain() const;
    bool onScrim(const QPoint& pos) const;

    QPointer<DialogHost> _host;
    QPointer<DialogRoute> _route;
    QPointer<QWidget> _content;
    QPointer<QWidget> _previousFocus;
    QPointer<QWidget> _wantedFocus;
    // The area the content was first placed in, and its top edge there (for keepsTop).
    QRect _placedRoom;
    int _placedTop = 0;
    bool _pressedOnScrim = false;
    bool _tornDown = false;
};

} // namespace ostrim::detail
