/*
 * Builds the scrolling column that shows one player in depth, from a finished
 * GameRoomPlayerDetail. PlayerDetailContent calls one helper per block from top to bottom, and
 * each helper returns a widget without a parent that the layout then takes over. A Section decides
 * between a block's content and the reason it is empty, so content may be built first and
 * discarded afterwards. The data is read only while building: the tiles and bars keep their own
 * formatted texts or values, so a new record needs a new PlayerDetailContent. Colours are looked
 * up on each paint, which is why a theme change needs no more than a repaint.
 */
#include "features/game_room/presentation/player_detail.h"

#include <cmath>

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/platform/url_launcher.h"
#include "core/theme/icons.h"
#include "features/game_room/presentation/game_layout.h"
#include "features/game_room/presentation/game_pill.h"
#include "features/game_room/presentation/stat_badges.h"
#include "features/game_room/presentation/recent_matches.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/user_avatar.h"
#include "core/theme/halvo_colors.h"
#include "features/game_room/game_format.h"
#include "shared/widgets/line_text.h"

namespace ostrim {

namespace game {

// The result goes straight into the Section of the maps: a text hides the table, std::nullopt lets
// it show. The checks run from the widest cause to the narrowest, so a player whose FACEIT source
// has a reason gets that one even though the map list is empty as well.
std::optional<QString> faceitSectionReason(const PlayerSources& sources, const std::optional<QString>& statsStatus, bool noMaps)
{
    if (auto reason = sources.faceitReason()) {
        return reason;
    }
    // statsStatus is empty when there is no FACEIT profile at all. That case is not explained here
    // but falls through to the check for missing maps.
    if (statsStatus && *statsStatus != u"ok") {
        return PlayerSources::explain(QStringLiteral("FACEIT"), *statsStatus);
    }
    if (noMaps) {
        return QStringLiteral("No map data yet.");
    }
    return std::nullopt;
}

// Takes the first service that has a count, in the order FACEIT, Leetify, Steam. Counts are never
// added up, since the same match may be known to several services. With 300 from FACEIT and 900
// from Steam the result is 300 with the source "faceit".
SourcedCount matchCount(const std::optional<SteamLifetime>& steam, const std::optional<LeetifyProfile>& leetify,
                        const std::optional<FaceitProfile>& faceit)
{
    if (faceit && faceit->lifetime && faceit->lifetime->matches) {
        return {faceit->lifetime->matches, QStringLiteral("faceit")};
    }
    if (leetify && leetify->totalMatches) {
        return {leetify->totalMatches, QStringLiteral("leetify")};
    }
    if (steam && steam->matchesPlayed) {
        return {steam->matchesPlayed, QStringLiteral("steam")};
    }
    // The word "none" matters: StatTile compares the source with it and then leaves the source
    // line out.
    return {std::nullopt, QStringLiteral("none")};
}

} // namespace game

namespace {

// The space between blocks. It is twice the 10 pixels a Section puts between its title and its
// content, so that a title reads as part of what follows it.
constexpr int kSectionGap = 20;

// A widget whose items flow onto further lines.
QWidget* flowOf(const QList<QWidget*>& items, int spacing, int lineSpacing, Qt::Alignment itemAlignment = Qt::AlignTop)
{
    // The returned widget has no parent yet and belongs to the caller until a layout takes it. The
    // items become its children, so deleting it deletes them too.
    auto* w = new QWidget;
    auto* flow = new FlowLayout(w, spacing, lineSpacing);
    flow->setItemAlignment(itemAlignment);
    for (QWidget* item : items) {
        flow->addWidget(item);
    }
    // The fewer items fit on a line, the more lines there are, so the height has to be asked for
    // at a given width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    w->setSizePolicy(policy);
    return w;
}

// A small open-in-new-window glyph and a label that opens a link.
class LinkOut : public detail::Pressable {
public:
    LinkOut(const QString& label, std::function<void()> onTap) : Pressable(QAccessible::Link), _label(label)
    {
        setObjectName(QStringLiteral("linkOut"));
        setAccessibleName(label);
        setText(label);
        // The callback is moved into the connection, and the connection ends with this button.
        // Whatever the callback points to must therefore live at least as long as the button does.
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }
    QSize sizeHint() const override
    {
        // Has to agree with paintEvent: the text starts at x = 18, so 16 + 4 leaves 2 spare pixels
        // behind it. The advance is rounded up because a truncated one could cut the last letter:
        // 35.2 becomes 36 and the button 56 wide.
        return QSize(16 + int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(_label))) + 4, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor color = HalvoColorsContext::colors(this).textSecondary;
        QPainter p(this);
        Icons::paint(p, QRectF(0, 3, 14, 14), QStringLiteral("open_in_new"), color);
        p.setFont(labelFont());
        p.setPen(color);
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }
    // Shared by sizeHint and paintEvent, so that the measured text and the drawn text cannot drift
    // apart.
    static QFont labelFont() { return game::font(12, 600); }

private:
    QString _label;
};

// A 0 to 100 value with its label over a rounded bar.
class SkillBar : public QWidget {
public:
    // The value stays optional up to painting, because a missing value and 0 differ in the text
    // although both leave the bar empty.
    SkillBar(const QString& label, std::optional<double> value) : _label(label), _value(value)
    {
        setObjectName(QStringLiteral("skillBar"));
        setAccessibleName(label + QLatin1Char(' ') + game::fmt(value, 0));
        detail::repaintOnThemeChange(this);
        setFixedSize(160, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& colors = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont valueFont = game::font(12, 700);
        const QString value = game::fmt(_value, 0);
        // The value is measured first and the label gets what remains. With a value 14 pixels wide
        // the label has 160 - 14 - 6 = 140 pixels and is elided beyond that, so the two never
        // overlap.
        const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value);
        p.setFont(valueFont);
        p.setPen(colors.textPrimary);
        p.drawText(QRectF(0, 0, width(), 18), Qt::AlignRight | Qt::AlignVCenter, value);
        const QFont labelFont = game::font(12, 400);
        p.setFont(labelFont);
        p.setPen(colors.textSecondary);
        p.drawText(QRectF(0, 0, width() - valueWidth - 6, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(_label, Qt::ElideRight, width() - valueWidth - 6));
        const QRectF track(0, 22, width(), 6);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.surfaceHigh);
        p.drawRoundedRect(track, 3, 3);
        // A missing or NaN value leaves the bare track. Anything else is limited to the track: 73
        // fills 0.73 * 160 = 116.8 pixels, and 130 fills it to the end without running over.
        if (_value && !std::isnan(*_value)) {
            const qreal fraction = std::clamp(*_value / 100.0, 0.0, 1.0);
            // At 0 there is nothing to fill, so the rounded shape is not drawn at all.
            if (fraction > 0) {
                p.setBrush(colors.accent);
                p.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * fraction, track.height()), 3, 3);
            }
        }
    }

private:
    QString _label;
    std::optional<double> _value;
};

// A label with its value at the end of the line.
class KeyValue : public QWidget {
public:
    KeyValue(const QString& label, const QString& value) : _label(label), _value(value)
    {
        setObjectName(QStringLiteral("keyValue"));
        setAccessibleName(label + QStringLiteral(": ") + value);
        detail::repaintOnThemeChange(this);
        // The equal fixed width is what lines the pairs up in columns once they flow. With the
        // spacing of 16 that skills() uses, two fit side by side from 456 pixels on and three from
        // 692.
        setFixedSize(220, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& colors = HalvoColorsContext::colors(this);
        QPainter p(this);
        const QFont valueFont = game::font(12, 700);
        const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(_value);
        p.setFont(valueFont);
        p.setPen(colors.textPrimary);
        p.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, _value);
        const QFont labelFont = game::font(12, 400);
        // As in SkillBar, the value is never shortened; the label gives way and keeps 8 pixels of
        // distance.
        const qreal room = width() - valueWidth - 8;
        p.setFont(labelFont);
        p.setPen(colors.textSecondary);
        p.drawText(QRectF(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(_label, Qt::ElideRight, room));
    }

private:
    QString _label;
    QString _value;
};

// One match result as a filled circle. There are only two colours: whatever is not a win is
// painted as a loss.
class Dot : public QWidget {
public:
    explicit Dot(bool win) : _win(win)
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& colors = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_win ? colors.success : colors.danger);
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool _win;
};

// Keeps the order of the results as given. The dots wrap like any other flow, so a long history
// grows downwards and does not widen the pane.
QWidget* resultDots(const QList<bool>& results)
{
    QList<QWidget*> dots;
    for (bool win : results) {
        dots << new Dot(win);
    }
    QWidget* line = flowOf(dots, 4, 4);
    line->setObjectName(QStringLiteral("resultDots"));
    return line;
}

// ---- the blocks ----

QWidget* hero(state::Container& container, const GameRoomPlayer& player, const std::function<void()>& onBack,
              const std::function<void()>& onRefresh, QWidget** backOut)
{
    // Stays empty for a status that none of the branches knows, and then no pill is made.
    // "Offline" sets only the text and keeps the muted tint chosen here.
    std::optional<QString> presence;
    Tint presenceTint = Tint::of(&HalvoColors::textMuted);
    if (player.status == u"in_cs2") {
        presence = QStringLiteral("In CS2");
        presenceTint = Tint::of(&HalvoColors::statusOnline);
    } else if (player.status == u"in_game") {
        // The name of the game is used when the record has one; the general text covers a player
        // who is in a game that is not named.
        presence = player.game.value_or(QStringLiteral("In a game"));
        presenceTint = Tint::of(&HalvoColors::accent);
    } else if (player.status == u"online") {
        presence = QStringLiteral("Online");
        presenceTint = Tint::of(&HalvoColors::statusOnline);
    } else if (player.status == u"offline") {
        presence = QStringLiteral("Offline");
    }

    auto* first = new QWidget;
    auto* line = new QHBoxLayout(first);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Without a callback there is no way back to offer, so no button is made and *backOut is left
    // untouched. The caller must have set it to nullptr beforehand, as PlayerDetailContent does
    // with _back.
    if (onBack) {
        auto* back = new detail::IconButton(QStringLiteral("arrow_back"), 20, &HalvoColors::textSecondary, QSize(30, 30),
                                            QStringLiteral("Back to roster"));
        back->setObjectName(QStringLiteral("backToRoster"));
        QObject::connect(back, &QAbstractButton::clicked, back, [onBack] { onBack(); });
        line->addWidget(back, 0, Qt::AlignTop);
        *backOut = back;
    }
    line->addWidget(new UserAvatar(player.userId, player.displayName(), player.avatarUrl, 64, game::presenceOf(player.status)), 0,
                    Qt::AlignVCenter);
    auto* name = new detail::LineText(player.displayName(), game::font(18, 700), Tint::of(&HalvoColors::textPrimary));
    name->setObjectName(QStringLiteral("heroName"));
    QList<QWidget*> names{name, new detail::LineText(QStringLiteral("@") + player.username, game::font(12, 400),
                                             Tint::of(&HalvoColors::textMuted))};
    if (presence) {
        auto* pill = makePill(*presence, presenceTint);
        pill->setObjectName(QStringLiteral("presencePill"));
        names << game::leftAligned(pill);
    }
    QWidget* column = game::column(names, 3);
    // Ignored keeps a long name from setting the width of the pane. The column takes the space
    // between the avatar and the refresh button, whatever its texts would like to have.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(column, 1, Qt::AlignVCenter);
    auto* refresh = new detail::IconButton(QStringLiteral("refresh"), 18, &HalvoColors::textSecondary, QSize(28, 28),
                                           QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("refreshDetail"));
    // Unlike the back button, this one is shown even without a callback, so the check has to
    // happen on the click. Calling an empty std::function would throw.
    QObject::connect(refresh, &QAbstractButton::clicked, refresh, [onRefresh] {
        if (onRefresh) {
            onRefresh();
        }
    });
    line->addWidget(refresh, 0, Qt::AlignTop);

    QList<QWidget*> links;
    // The link handlers run long after this function has returned, so they capture a plain pointer
    // to the container and a copy of the address. The container must outlive the widgets.
    state::Container* c = &container;
    // A service without an address gets no link. The lambda captures by reference, which is fine
    // only because it is used up within this function; the inner click handler copies instead.
    auto add = [&](const QString& label, const std::optional<QString>& link) {
        if (link) {
            const QString address = *link;
            links << new LinkOut(label, [c, address] { openWebLink(*c, address); });
        }
    };
    add(QStringLiteral("Steam"), player.profileUrl);
    add(QStringLiteral("Leetify"), player.leetifyUrl);
    add(QStringLiteral("FACEIT"), player.faceitUrl);
    add(game::reputationDomain, player.csrepUrl);
    // Returning the first line alone avoids an empty flow below it, which would still add the
    // column's spacing of 12.
    if (links.isEmpty()) {
        return first;
    }
    return game::column({first, flowOf(links, 16, 6)}, 12);
}

// The values of the player's own record and those of the full service profiles overlap. Each badge
// takes one and falls back on the other, and the badges are created even when neither has a value,
// so the strip starts with the same three items for each player.
QWidget* rankStrip(const GameRoomPlayerDetail& d)
{
    const GameRoomPlayer& player = d.player;
    const std::optional<FaceitBadge>& badge = player.faceit;
    std::optional<qint64> premier = player.premier;
    if (!premier && d.leetify) {
        premier = d.leetify->premier;
    }
    // FACEIT goes the other way round than Premier: the full profile comes first and the badge of
    // the roster fills the gaps. Level and elo are filled separately, so a profile with level 8
    // but no elo shows level 8 together with the elo of the badge.
    std::optional<qint64> level = d.faceit ? d.faceit->level : std::nullopt;
    if (!level && badge) {
        level = badge->level;
    }
    std::optional<qint64> elo = d.faceit ? d.faceit->elo : std::nullopt;
    if (!elo && badge) {
        elo = badge->elo;
    }
    const QString via = d.faceit ? QStringLiteral("faceit") : (badge ? badge->via : QStringLiteral("faceit"));
    std::optional<double> rating = player.leetifyRating;
    if (!rating && d.leetify) {
        rating = d.leetify->leetifyRating;
    }
    QList<QWidget*> items{new PremierBadge(premier, true), new FaceitLevelBadge(level, elo, via, true),
                          new LeetifyRatingBadge(rating, true)};
    // Unlike the three badges before it, this one is added only when there is a rank to show.
    if (d.leetify && d.leetify->wingman) {
        auto* wingman = new StatValue({{QString::number(*d.leetify->wingman), game::font(22, 800), Tint::of(&HalvoColors::textPrimary)}},
                                      QStringLiteral("WINGMAN"));
        wingman->setObjectName(QStringLiteral("wingman"));
        items << wingman;
    }
    // The items differ in height, and aligning them at the bottom gives each line a common lower
    // edge.
    QList<QWidget*> lines{flowOf(items, 28, 12, Qt::AlignBottom)};
    QList<QWidget*> pills;
    if (d.leetify) {
        for (const CompetitiveRank& rank : d.leetify->competitive) {
            // Maps without a rank are skipped. If that leaves no pill, the whole second line is
            // left out further down, and with it the gap of 12.
            if (rank.rank) {
                pills << makePill(game::prettyMap(rank.mapName) + QLatin1Char(' ') + QString::number(*rank.rank));
            }
        }
    }
    if (!pills.isEmpty()) {
        QWidget* ranks = flowOf(pills, 6, 6);
        ranks->setObjectName(QStringLiteral("competitiveRanks"));
        lines << ranks;
    }
    QWidget* strip = game::column(lines, 12);
    strip->setObjectName(QStringLiteral("rankStrip"));
    return strip;
}

// The headline numbers come with their sources already chosen in the record. Only ADR, the match
// count and the streak get their source here, and a missing value is paired with "none" so that
// its tile does not name a service.
Section* overview(const GameRoomPlayerDetail& d)
{
    const Headline& h = d.player.headline;
    const game::SourcedCount matches = game::matchCount(d.steam, d.leetify, d.faceit);
    const std::optional<double> adr = d.faceit ? d.faceit->adr() : std::nullopt;
    // A copy, empty both without a FACEIT profile and for a profile without lifetime numbers. The
    // streak tile and the row of dots depend on this one check.
    const std::optional<FaceitLifetime> lifetime = d.faceit ? d.faceit->lifetime : std::nullopt;
    QList<QWidget*> tiles{
        new StatTile(QStringLiteral("K/D"), game::fmt(h.kd, 2), h.kdSource),
        new StatTile(QStringLiteral("Headshot %"), game::fmt(h.hsPct, 0, QStringLiteral("%")), h.hsSource),
        new StatTile(QStringLiteral("Win rate"), game::fmt(h.winratePct, 0, QStringLiteral("%")), h.winrateSource,
                     game::winrateColor(h.winratePct)),
        new StatTile(QStringLiteral("ADR"), game::fmt(adr, 0), adr ? QStringLiteral("faceit") : QStringLiteral("none")),
        new StatTile(QStringLiteral("Matches"), game::fmt(matches.value), matches.source),
        lifetime ? new StatTile(QStringLiteral("Streak"),
                                game::fmt(lifetime->currentStreak) + QStringLiteral(" / ") + game::fmt(lifetime->longestStreak),
                                QStringLiteral("faceit · now / best"))
                 : new StatTile(QStringLiteral("Streak"), QStringLiteral("—"), QStringLiteral("none")),
    };
    // Six tiles of 118 with gaps of 8 need 748 pixels for a single line; in a narrower pane they
    // wrap.
    QList<QWidget*> parts{flowOf(tiles, 8, 8)};
    if (lifetime && !lifetime->recentResults.isEmpty()) {
        auto* recent = new detail::LineText(QStringLiteral("RECENT"), game::captionFont(10), Tint::of(&HalvoColors::textMuted));
        recent->setElideMode(Qt::ElideNone);
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(recent, 0, Qt::AlignTop);
        // The stretch gives the dots all the width next to the caption. The caption is aligned to
        // the top so that it stays beside the first line when the dots wrap.
        layout->addWidget(resultDots(lifetime->recentResults), 1);
        parts << line;
    }
    return new Section(QStringLiteral("Overview"), game::column(parts, 12));
}

// Returns nullptr without a profile, which Section accepts as "no content". The heading then
// stands over the Leetify reason, or alone if there is none.
QWidget* skills(const std::optional<LeetifyProfile>& leetify)
{
    if (!leetify) {
        return nullptr;
    }
    QWidget* bars = flowOf({new SkillBar(QStringLiteral("Aim"), leetify->aim),
                            new SkillBar(QStringLiteral("Positioning"), leetify->positioning),
                            new SkillBar(QStringLiteral("Utility"), leetify->utility)},
                           16, 10);
    // Plain characters keep the table static without building a QString per entry at start-up. The
    // labels and suffixes hold characters such as "°" and "→" and must be read as UTF-8; the keys
    // are ASCII only.
    struct Row {
        const char* label;
        const char* key;
        int decimals;
        const char* suffix;
    };
    // The order here is the order on screen. A key has to match the name in the profile's
    // statistics letter for letter, as it is looked up at run time and the compiler cannot notice
    // a typing error.
    static const Row rows[] = {
        {"Reaction time", "reaction_time_ms", 0, " ms"},
        {"Crosshair placement", "preaim", 1, "°"},
        {"Spray accuracy", "spray_accuracy", 0, "%"},
        {"Counter-strafing", "counter_strafing_good_shots_ratio", 0, "%"},
        {"Accuracy (enemy spotted)", "accuracy_enemy_spotted", 0, "%"},
        {"Trade kill success", "trade_kills_success_percentage", 0, "%"},
        {"Traded deaths", "traded_deaths_success_percentage", 0, "%"},
        {"Enemies flashed / flash", "flashbang_hit_foe_per_flashbang", 2, ""},
        {"Flash → kill", "flashbang_leading_to_kill", 0, "%"},
        {"HE damage / nade", "he_foes_damage_avg", 1, ""},
    };
    QList<QWidget*> values;
    for (const Row& r : rows) {
        values << new KeyValue(QString::fromUtf8(r.label),
                               game::fmt(leetify->stat(QLatin1String(r.key)), r.decimals, QString::fromUtf8(r.suffix)));
    }
    return game::column({bars, flowOf(values, 16, 2)}, 14);
}

// Shows at most `limit` maps in the order given, without sorting. An empty list gives just the
// captions and the divider; the caller then passes a reason, so that table is thrown away unseen.
QWidget* mapsTable(const QList<FaceitMapStats>& maps, int limit)
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("mapsTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Shares of the width, 73 in all. After the five gaps of 8, a table 770 wide has 730 left,
    // which is about 10 pixels per share: 220 for the map, 110 for the win rate and 100 for each
    // of the others.
    const int stretch[] = {22, 10, 11, 10, 10, 10};
    const char* captions[] = {"MAP", "MATCHES", "WIN %", "K/D", "KILLS", "HS %"};
    for (int col = 0; col < 6; ++col) {
        grid->setColumnStretch(col, stretch[col]);
        auto* caption = new detail::LineText(QLatin1String(captions[col]), game::captionFont(9), Tint::of(&HalvoColors::textMuted));
        caption->setAlignment(col == 0 ? Qt::AlignLeft : Qt::AlignRight);
        // Ignored takes the text widths out of the calculation, here and in the cells below.
        // Otherwise one long map name would shift the columns away from the shares above.
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        grid->addWidget(caption, 0, col);
    }
    grid->addWidget(new detail::Divider, 1, 0, 1, 6);
    // Row 0 holds the captions and row 1 the divider. The cell lambda reads this variable by
    // reference, so it may be raised only after the six cells of a map are placed.
    int row = 2;
    for (const FaceitMapStats& map : maps.mid(0, limit)) {
        auto cell = [&](int col, const QString& text, Tint tint) {
            auto* t = new detail::LineText(text, game::font(12, col == 0 ? 600 : 500), tint);
            t->setAlignment(col == 0 ? Qt::AlignLeft : Qt::AlignRight);
            // Digits of equal width keep the numbers of a right-aligned column under each other.
            // The map names do not need it.
            t->setTabular(col != 0);
            t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid->addWidget(t, row, col);
        };
        const Tint primary = Tint::of(&HalvoColors::textPrimary);
        cell(0, game::prettyMap(map.map), primary);
        cell(1, game::fmt(map.matches), primary);
        cell(2, game::fmt(map.winratePct, 0, QStringLiteral("%")), game::winrateColor(map.winratePct));
        cell(3, game::fmt(map.avgKd, 2), primary);
        cell(4, game::fmt(map.avgKills, 1), primary);
        cell(5, game::fmt(map.avgHsPct, 0, QStringLiteral("%")), primary);
        ++row;
    }
    return table;
}

// There are three outcomes: the tiles, a Section with just the reason, or nullptr when there is
// neither data nor a reason. In the last case the caller leaves the block out, heading included.
QWidget* steamLifetime(const GameRoomPlayerDetail& d)
{
    if (!d.steam) {
        if (const auto reason = d.player.sources.steamReason()) {
            return new Section(QStringLiteral("Steam lifetime"), nullptr, reason);
        }
        return nullptr;
    }
    const SteamLifetime& s = *d.steam;
    const QString pct = QStringLiteral("%");
    // The title already names the source, so the tiles pass none. They are 108 wide instead of
    // 118, which brings a line of six down to 6 * 108 + 5 * 8 = 688 pixels.
    return new Section(QStringLiteral("Steam lifetime · legacy CS:GO-era counters"),
                       flowOf({new StatTile(QStringLiteral("K/D"), game::fmt(s.kd, 2), std::nullopt, std::nullopt, 108),
                               new StatTile(QStringLiteral("HS %"), game::fmt(s.headshotPct, 0, pct), std::nullopt, std::nullopt, 108),
                               new StatTile(QStringLiteral("Accuracy"), game::fmt(s.accuracyPct, 0, pct), std::nullopt,
                                            std::nullopt, 108),
                               new StatTile(QStringLiteral("Matches"), game::fmt(s.matchesPlayed), std::nullopt, std::nullopt, 108),
                               new StatTile(QStringLiteral("Win %"), game::fmt(s.matchWinratePct, 0, pct), std::nullopt,
                                            std::nullopt, 108),
                               new StatTile(QStringLiteral("Hours"), game::fmt(s.hoursPlayed), std::nullopt, std::nullopt, 108)},
                              8, 8));
}

} // namespace

// ---- Section ----

Section::Section(const QString& title, QWidget* child, std::optional<QString> reason, detail::Chip* trailing,
                 QWidget* parent)
    : QWidget(parent), _title(title), _reason(std::move(reason)), _child(child)
{
    setObjectName(QStringLiteral("detailSection"));
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* caption = new detail::LineText(title.toUpper(), game::captionFont(11), Tint::of(&HalvoColors::textSecondary));
    caption->setObjectName(QStringLiteral("sectionTitle"));
    // Ignored lets the title give way in a narrow pane, while the pill at the end keeps its own
    // width.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    head->addWidget(caption, 1);
    if (trailing) {
        trailing->setObjectName(QStringLiteral("sectionPill"));
        head->addWidget(trailing);
    }
    layout->addLayout(head);
    // The reason wins over the content. The child was never put into a layout and has no owner
    // yet, so it must be deleted here or it would leak. Callers must not use the pointer they
    // passed once a reason is given; child() then returns nullptr.
    if (_reason) {
        auto* why = game::paragraph(*_reason, TextStyle::bodySmall, &HalvoColors::textMuted);
        why->setObjectName(QStringLiteral("sectionReason"));
        layout->addWidget(why);
        delete _child;
        _child = nullptr;
    } else if (_child) {
        layout->addWidget(_child);
    }
}

// ---- StatTile ----

namespace {
// Three lines of text fit into this height: the value from 8 to 34, the label from 36 to 50 and
// the source from 52 to 65. That leaves 9 below, the same as the padding at the sides, so the
// height and the positions in paintEvent belong together.
constexpr int kTileHeight = 74;
constexpr int kTilePad = 9;
}

// The source is settled once, here: missing and "none" both become an empty string, which
// paintEvent takes as "no third line". The tile keeps its full height even so, and tiles in a row
// stay level.
StatTile::StatTile(const QString& label, const QString& value, std::optional<QString> source, std::optional<Tint> valueColor,
                   int width, QWidget* parent)
    : QWidget(parent), _label(label), _value(value),
      _source(source && *source != u"none" ? source->toUpper() : QString()),
      _tint(valueColor.value_or(Tint::of(&HalvoColors::textPrimary)))
{
    setObjectName(QStringLiteral("statTile"));
    setAccessibleName(label + QStringLiteral(": ") + value);
    detail::repaintOnThemeChange(this);
    setFixedSize(width, kTileHeight);
}

QSize StatTile::sizeHint() const { return QSize(width(), kTileHeight); }

void StatTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& colors = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.border, 1));
    p.setBrush(colors.surfaceRaised);
    // A pen of 1 pixel is centred on the outline. Moving the outline in by half a pixel keeps the
    // whole border inside the widget and on full pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // All three lines are elided to this width: 100 pixels in the standard tile and 90 in the
    // narrow one.
    const qreal inner = width() - 2 * kTilePad;
    const QFont valueFont = game::font(20, 800);
    p.setFont(valueFont);
    p.setPen(_tint.resolve(colors));
    p.drawText(QRectF(kTilePad, 8, inner, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(valueFont).elidedText(_value, Qt::ElideRight, inner));
    const QFont caption = game::captionFont(10);
    p.setFont(caption);
    p.setPen(colors.textMuted);
    const QFontMetricsF fm(caption);
    p.drawText(QRectF(kTilePad, 36, inner, 14), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(_label.toUpper(), Qt::ElideRight, inner));
    if (!_source.isEmpty()) {
        // Without letter spacing: "FACEIT · NOW / BEST" fits the narrowest tile.
        const QFont small = game::font(9, 600);
        p.setFont(small);
        p.drawText(QRectF(kTilePad, 52, inner, 13), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(_source, Qt::ElideRight, inner));
    }
}

// ---- PlayerDetailContent ----

PlayerDetailContent::PlayerDetailContent(state::Container& container, const GameRoomPlayerDetail& d,
                                         std::function<void()> onBack, std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playerDetailContent"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(kSectionGap);
    // hero() writes the back button into _back, which stays nullptr when onBack is empty.
    column->addWidget(hero(container, d.player, onBack, onRefresh, &_back));
    column->addWidget(rankStrip(d));
    column->addWidget(overview(d));
    column->addWidget(new Section(QStringLiteral("Skills · Leetify"), skills(d.leetify), d.player.sources.leetifyReason()));
    // Without a profile the list is empty, so the reason below is never missing and the bare table
    // is not shown.
    const QList<FaceitMapStats> maps = d.faceit ? d.faceit->maps : QList<FaceitMapStats>{};
    column->addWidget(new Section(
        QStringLiteral("Maps · FACEIT"), mapsTable(maps, 8),
        game::faceitSectionReason(d.player.sources, d.faceit ? std::optional<QString>(d.faceit->statsStatus) : std::nullopt,
                                  maps.isEmpty())));
    column->addWidget(makeRecentMatches(container, d.player.sources, d.leetify, d.faceit));
    // The only block that can be absent altogether, because nullptr must not reach addWidget.
    if (QWidget* steam = steamLifetime(d)) {
        column->addWidget(steam);
    }
    auto* credits = game::paragraph(QStringLiteral("Ratings and skills by Leetify. Matches and levels by FACEIT. Reputation on ")
                                        + game::reputationDomain + QLatin1Char('.'),
                                    TextStyle::bodySmall, &HalvoColors::textMuted);
    credits->setObjectName(QStringLiteral("detailCredits"));
    column->addWidget(credits);
    // Takes up the spare height when the content is shorter than the pane, so that the blocks stay
    // at the top and are not spread out.
    column->addStretch(1);
    outer->addWidget(detail::bareScrollArea(content));
}

// The search has to be recursive, as findChildren is by default: the sections lie inside the
// scroll area and are not direct children. It relies on Section having Q_OBJECT.
QList<Section*> PlayerDetailContent::sections() const { return findChildren<Section*>(); }

// The full title is compared, and some titles depend on the data. The Steam block is called just
// "Steam lifetime" when it shows a reason but has a longer title with tiles, and the recent
// matches name their service only when there are any.
Section* PlayerDetailContent::section(const QString& title) const
{
    for (Section* s : sections()) {
        if (s->title() == title) {
            return s;
        }
    }
    return nullptr;
}

} // namespace ostrim
