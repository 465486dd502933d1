#pragma once

#include <QtGlobal>

#include "core/state/container.h"
#include "core/state/fetch_sequence.h"

namespace ostrim {

// Whether an answer is still for the message list on screen. Every request of the list
// takes a stamp when it leaves: the holder's build stamp, so the list is another one once
// its holder is built again (another account, an invalidation) or gone, and its top is
// another one once a fresh first page is put on it. First pages may overlap (a catch-up
// after each reconnect): only the newest one asked that answers may publish, and only the
// newest one asked tries again.
class ListCurrency {
public:
    struct Stamp {
        state::BuildStamp build;
        quint64 firstPagesShown = 0;
        quint64 firstPageAsked = 0;
        // Asked by the list's current build: its answer may still change the list (and the
        // holder, with its currency, is there).
        bool current() const { return build.current(); }
    };

    explicit ListCurrency(const state::Holder& holder) : _holder(holder) {}

    Stamp stamp() const { return {state::BuildStamp(_holder), _shown, 0}; }
    // A first page leaves now: every first page asked before it answers too late to publish
    // once this one has.
    Stamp askFirstPage() { return {state::BuildStamp(_holder), _shown, _firstPages.start()}; }
    // Every request made so far is for an earlier list.
    void rebuilt()
    {
        _firstPages.supersedeAll();
        ++_shown;
    }

    // No fresh first page since: an older page asked then still fits under the list.
    bool sameFirstPage(const Stamp& s) const { return s.current() && s.firstPagesShown == _shown; }
    // No first page asked since: a failed one may be asked again.
    bool newestAsked(const Stamp& s) const { return s.current() && _firstPages.isLatest(s.firstPageAsked); }
    // True, and recorded as the list's fresh first page, when the first page of this stamp
    // may publish: no first page asked after it has.
    bool claimFirstPage(const Stamp& s)
    {
        if (!s.current() || !_firstPages.claim(s.firstPageAsked)) {
            return false;
        }
        ++_shown;
        return true;
    }

private:
    const state::Holder& _holder;
    state::FetchSequence _firstPages;
    quint64 _shown = 0;
};

} // namespace ostrim
