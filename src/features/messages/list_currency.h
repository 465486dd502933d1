#pragma once

#include <QtGlobal>

#include "core/state/container.h"

namespace ostrim {

// Whether an answer is still for the message list on screen. Every request of the list
// takes a stamp when it leaves; the list is another one once its holder is built again
// (another account, an invalidation), and its top is another one once a fresh first page
// is put on it. First pages may overlap (a catch-up after each reconnect): only the newest
// one asked that answers may publish, and only the newest one asked tries again.
class ListCurrency {
public:
    struct Stamp {
        quint64 build = 0;
        quint64 firstPagesShown = 0;
        quint64 firstPageAsked = 0;
    };

    explicit ListCurrency(const state::Holder& holder) : _holder(holder) {}

    Stamp stamp() const { return {_holder.generation(), _shown, 0}; }
    // A first page leaves now: every first page asked before it answers too late to publish
    // once this one has.
    Stamp askFirstPage() { return {_holder.generation(), _shown, ++_asked}; }
    // Every request made so far is for an earlier list.
    void rebuilt()
    {
        _claimed = _asked;
        ++_shown;
    }

    // Asked by the list's current build: its answer may still change the list.
    bool sameBuild(const Stamp& s) const { return s.build == _holder.generation() && !_holder.isDisposed(); }
    // No fresh first page since: an older page asked then still fits under the list.
    bool sameFirstPage(const Stamp& s) const { return sameBuild(s) && s.firstPagesShown == _shown; }
    // No first page asked since: a failed one may be asked again.
    bool newestAsked(const Stamp& s) const { return sameBuild(s) && s.firstPageAsked == _asked; }
    // True, and recorded as the list's fresh first page, when the first page of this stamp
    // may publish: no first page asked after it has.
    bool claimFirstPage(const Stamp& s)
    {
        if (!sameBuild(s) || s.firstPageAsked <= _claimed) {
            return false;
        }
        _claimed = s.firstPageAsked;
        ++_shown;
        return true;
    }

private:
    const state::Holder& _holder;
    quint64 _asked = 0;
    quint64 _claimed = 0;
    quint64 _shown = 0;
};

} // namespace ostrim
