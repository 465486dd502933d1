#pragma once

#include <QString>

#include "features/messages/presentation/message_row.h"
#include "shared/models/message.h"

class QWidget;

namespace ostrim::detail {

class MessageListRows;
class MessageListScroll;

// Which rows are laid out, and when: those near the viewport at once (what the user sees
// stays where it is as their heights become known), a screen of rows come in at the bottom
// over a few turns, the rows ahead of the scroll in idle turns; layouts far from the viewport
// go. Rows not laid out are given an estimated height.
class MessageListLayout {
public:
    // Rows this far beyond the viewport are laid out in advance; those further than the
    // second distance lose their layout (and card widgets).
    static constexpr int kPrepareMargin = 300;
    static constexpr int kKeepMargin = 900;
    // Rows this far past the viewport in the way the list last scrolled are laid out in idle
    // turns, a few milliseconds a turn, so that a fast scroll finds them ready.
    static constexpr int kAheadMargin = 1500;
    static constexpr int kIdleBudgetMs = 2;
    static constexpr int kNewestBudgetMs = 3;

    MessageListLayout(MessageListRows& rows, MessageListScroll& scroll, const QWidget& viewport,
                      const RowSettings& settings);

    int estimateHeight(const Message& m, bool grouped) const;
    // Lays out the rows near the viewport, keeping the anchor row where it is.
    void prepareVisible();
    // At the bottom, with rows come in at the newest end: lays out the rows of the screen
    // that shows them, newest first, a few milliseconds a turn, and only those (in a burst
    // the rows above are pushed off before anyone reads them; idle turns lay out the ones
    // still there). Until a screen is laid out the view goes on showing the last one that
    // was, so no turn lays out a whole screen. Whether the screen to show is laid out.
    bool layOutNewestScreen();
    // The screen of new rows being laid out is given up (the view shows the model's own).
    void stopNewestScreen() { _layingOutNewestId.clear(); }
    bool isLayingOutNewestScreen() const { return !_layingOutNewestId.isEmpty(); }
    // One idle turn of laying out rows ahead of the scroll.
    struct AheadTurn {
        bool moved = false; // heights changed: the offset was kept, the bar needs to follow
        bool more = false; // the turn's time ran out with rows left
    };
    AheadTurn layOutAhead();
    // Whether idle turns may lay out ahead now (no screen of new rows waits, the width is known).
    bool mayLayOutAhead() const;
    // Drops the layouts far from what is shown, but `keepId`'s.
    void dropFar(const QString& keepId);

private:
    MessageListRows& _rows;
    MessageListScroll& _scroll;
    const QWidget& _viewport;
    const RowSettings& _settings;
    bool _preparing = false;
    int _layoutWidth = -1;
    // The newest row of the screen being laid out, empty when none.
    QString _layingOutNewestId;
};

} // namespace ostrim::detail
