#include "core/router/input_source.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace ostrim {

namespace {

class InputSource : public QObject {
public:
    static InputSource& instance()
    {
        static auto* source = [] {
            auto* s = new InputSource;
            QCoreApplication::instance()->installEventFilter(s);
            return s;
        }();
        return *source;
    }
    bool keyboard() const { return _keyboard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            _keyboard = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            _keyboard = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    InputSource() : QObject(QCoreApplication::instance()) {}
    bool _keyboard = false;
};

// From the start, so that the click or key that opens the first dialog is already known.
void watchInputSource()
{
    if (QCoreApplication::instance()) {
        InputSource::instance();
    }
}
Q_COREAPP_STARTUP_FUNCTION(watchInputSource)

} // namespace

bool lastInputWasKeyboard() { return InputSource::instance().keyboard(); }

} // namespace ostrim
