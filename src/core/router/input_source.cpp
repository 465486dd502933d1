#include "core/router/input_source.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace ostrim {

namespace {

class InputSource : public QObject {
public:
    // The watch of the running application, made with it; none without one. It goes with
    // the application it watches, so a later one gets a watch of its own.
    static InputSource* instance()
    {
        static QPointer<InputSource> source;
        if (!source && QCoreApplication::instance()) {
            source = new InputSource;
            QCoreApplication::instance()->installEventFilter(source);
        }
        return source;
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
void watchInputSource() { InputSource::instance(); }
Q_COREAPP_STARTUP_FUNCTION(watchInputSource)

} // namespace

bool lastInputWasKeyboard()
{
    const InputSource* source = InputSource::instance();
    return source && source->keyboard();
}

} // namespace ostrim
