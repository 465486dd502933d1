/*
 * Taps Qt's process-wide message handler for the life of one object. A plain function pointer
 * carries no object, so the static handler finds its capture through a single shared pointer,
 * which makes room for one capture at a time.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace ostrim::testing {

// Collects the debug lines that carry a tag ("[WS] ") while it exists; every line still
// goes on to the previous handler.
class LogCapture {
public:
    explicit LogCapture(QString tag = QStringLiteral("[WS] ")) : _tag(std::move(tag))
    {
        // Set before the handler goes in, so that the first message handled already finds its
        // capture.
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // Undone in the reverse order: handle() passes nothing on without a capture, so the
        // previous handler returns before the pointer is cleared.
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return _lines; }
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : _lines) {
            if (l.startsWith(prefix)) {
                out << l;
            }
        }
        return out;
    }
    void clear() { _lines.clear(); }

private:
    static LogCapture*& current()
    {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* self = current()) {
            if (message.startsWith(self->_tag)) {
                self->_lines << message;
            }
            if (self->_previous) {
                self->_previous(type, context, message);
            }
        }
    }

    QString _tag;
    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace ostrim::testing
