#pragma once

#include <chrono>
#include <map>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/state/state_holder.h"

class QTimer;

namespace ostrim {

// Who is typing in one channel, as its list of names (typingUsersProvider): a name heard
// joins the list in the order it started and leaves it once no event has renewed it for
// the expiry. The channel's message list feeds it the names its events carry.
class TypingNames : public QObject {
public:
    using QObject::QObject;

    // The list the names go to from now on (the build's holder); nothing is listed while
    // there is none.
    void writeTo(state::StateHolder<QStringList>* list) { _list = list; }
    // `name` is typing: listed, if it is not yet, until `expiry` passes without another word.
    void heard(const QString& name, std::chrono::milliseconds expiry);
    // No name leaves any more by its timer (the channel is no longer followed).
    void stopTimers();
    // Every timer stopped and the list emptied: the names of one build never stay under
    // the next.
    void clear();

private:
    QPointer<state::StateHolder<QStringList>> _list;
    std::map<QString, QTimer*> _timers;
};

} // namespace ostrim
