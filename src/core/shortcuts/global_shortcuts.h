#pragma once

#include <functional>

#include <QWidget>

#include "core/shortcuts/app_intents.h"

class QKeyEvent;

namespace ostrim {

// Wraps the window's content (the title-bar frame) and answers the global keys wherever
// the focus is, handing each intent to the application, which binds it to its features. A
// global key is taken before the focused widget sees it, so the binding of a text field or
// a list (Ctrl+K, the arrows) gives way; a screen on the focus path that claims the key by
// accepting its ShortcutOverride keeps it.
class GlobalShortcuts : public QWidget {
    Q_OBJECT
public:
    using IntentHandler = std::function<void(const AppIntent& intent)>;

    GlobalShortcuts(QWidget* child, IntentHandler perform, QWidget* parent = nullptr);
    ~GlobalShortcuts() override;

    QWidget* child() const { return _child; }

    // Acts on a key press: true when it was one of the global keys (a held key that does
    // not repeat is taken and does nothing).
    bool handleKey(const QKeyEvent& event);
    void perform(const AppIntent& intent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takeGlobalKey(QWidget* target, QKeyEvent* key);

    QWidget* _child;
    IntentHandler _perform;
    // The key press being handed to a screen that claimed it; passed through untouched.
    QEvent* _forwarding = nullptr;
};

} // namespace ostrim
