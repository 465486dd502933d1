/*
 * Builds a profile card once, as a column of child widgets, from the fields and callbacks it is
 * given. The constructor stacks the banner and the body and then hangs the avatar over both. The
 * body starts with the actions and the name, and goes on with placeholders, an error or the loaded
 * details. Clicks are passed to the stored callbacks, each of which may be empty. The reading
 * methods look at the widgets that were built, not at the fields.
 */
#include "features/people/presentation/profile_card_content.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/utils/identity.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/hanging_avatar.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "features/people/presentation/mutual_server_tile.h"
#include "features/people/presentation/profile_banner.h"
#include "features/people/presentation/profile_card_buttons.h"
#include "features/people/presentation/profile_tags.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/skeleton.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// Shared by the banner's top corners and the card's own box, which have to match.
constexpr int kRadius = 12;
constexpr int kInset = 16;
constexpr int kAvatarBelowLine = 28;

// Missing, empty and whitespace-only text all count as none, so no heading or gap is made for
// them.
bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// A row whose children wrap onto further lines. Its width is the column's, never what its
// children ask for together: the card's height is reckoned at the card's own width, and a
// pill wider than the card runs over its edge rather than widening it.
FlowLayout* wrappingRow(QWidget* row, int gap)
{
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return new FlowLayout(row, gap);
}

} // namespace

// The month name is English whatever the system's language. The change to local time comes first
// and can move the month: 31 March 23:30 UTC reads "Since Apr" in a zone two hours ahead.
QString memberSinceText(const DateTime& createdAt)
{
    return QStringLiteral("Since ") + QLocale(QLocale::English).toString(createdAt.toLocal().toQDateTime(), QStringLiteral("MMM yyyy"));
}

namespace detail {

// The fields are stored before anything is built, because the build methods read the members and
// not the parameters.
UserProfileCardContent::UserProfileCardContent(ProfileCardFields fields, ProfileCardActions actions, QWidget* parent)
    : QWidget(parent), _fields(std::move(fields)), _actions(std::move(actions))
{
    repaintOnThemeChange(this);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildBody());
    auto* avatar = new HangingAvatar(_fields.userId, _fields.displayName, _fields.avatarUrl, _fields.status, this);
    // The avatar is outside the column layout, so it is placed by hand. With a banner of 76, its
    // line of 1 and 28 below that, the lower edge of a box kBox high comes to y = 105.
    avatar->move(kInset, kBannerHeight + 1 + kAvatarBelowLine - HangingAvatar::kBox);
    // The avatar reaches down into the body and has to stay above it.
    avatar->raise();
}

QWidget* UserProfileCardContent::buildHeader() { return new ProfileBanner(_fields.bannerUrl, kBannerHeight, kRadius, this); }

// Builds what stands below the banner. The buttons, the name, the handle and the status text come
// in every load state; only the part after them depends on loading and error.
QWidget* UserProfileCardContent::buildBody()
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kInset, 8, kInset, kInset);
    column->setSpacing(0);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    // The leading stretch pushes the buttons to the right, clear of the avatar, which hangs into
    // this row from the left.
    buttons->addStretch(1);
    if (_fields.canAddFriend) {
        auto* add = new OutlinedGlyphButton(QStringLiteral("person_add"), QStringLiteral("Add friend"), body);
        // The callback is tested at the click, so an empty one makes the button do nothing. Having
        // the card as context object ends the connection when the card is destroyed.
        connect(add, &QAbstractButton::clicked, this, [this] {
            if (_actions.onAddFriend) {
                _actions.onAddFriend();
            }
        });
        buttons->addWidget(add);
        // Set only in this branch, so the accessor gives nullptr when the action is not offered.
        _addFriend = add;
    }
    auto* more = new OutlinedGlyphButton(QStringLiteral("more_horiz"), QStringLiteral("More"), body);
    connect(more, &QAbstractButton::clicked, this, [this, more] {
        if (_actions.onMore) {
            _actions.onMore(more);
        }
    });
    buttons->addWidget(more);
    _more = more;
    column->addLayout(buttons);

    column->addSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    auto* name = new ElidedLabel(_fields.displayName, TextStyle::titleMedium, &HalvoColors::textPrimary, body);
    name->setFontAdjustment(16, 600);
    // The name takes the spare width and is elided within it, while the tag keeps its own width
    // beside it.
    nameRow->addWidget(name, 1);
    if (_fields.bot) {
        nameRow->addWidget(newBotTag(body), 0, Qt::AlignVCenter);
    }
    column->addLayout(nameRow);
    // Presence is enough of a test here, because the field is never empty when set; the status
    // text below may be blank and goes through hasText.
    if (_fields.username) {
        column->addWidget(new ElidedLabel(QStringLiteral("@") + *_fields.username, TextStyle::bodySmall,
                                          &HalvoColors::textSecondary, body));
    }
    if (hasText(_fields.statusText)) {
        column->addSpacing(4);
        column->addWidget(new ElidedLabel(*_fields.statusText, TextStyle::bodySmall, &HalvoColors::textSecondary, body));
    }

    // Loading wins over an error, so a retry that still carries the old error shows the
    // placeholders. The loaded part needs both to be absent.
    if (_fields.loading) {
        column->addSpacing(12);
        for (int width : {120, 220, 160}) {
            column->addWidget(new SkeletonBone(width, 10, BoneShape::bar, &HalvoColors::surfaceRaised, body), 0,
                              Qt::AlignLeft);
            column->addSpacing(8);
        }
    } else if (_fields.error) {
        column->addSpacing(12);
        auto* text = new TextLabel(*_fields.error, TextStyle::bodySmall, &HalvoColors::textSecondary, body);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* retry = new KitButton(QStringLiteral("Try again"), ButtonKind::text, body);
        connect(retry, &QAbstractButton::clicked, this, [this] {
            if (_actions.onRetry) {
                _actions.onRetry();
            }
        });
        column->addWidget(retry, 0, Qt::AlignRight);
        _retry = retry;
    } else {
        addLoaded(column);
    }
    return body;
}

// Appends the loaded details to the body's column. Each section brings its own gap above it, so a
// section left out leaves no hole.
void UserProfileCardContent::addLoaded(QVBoxLayout* column)
{
    // The column was created on the body, so this gives the body back as parent for the new
    // widgets.
    QWidget* body = column->parentWidget();
    if (_fields.roleName || _fields.createdAt) {
        column->addSpacing(12);
        auto* pills = new QWidget(body);
        FlowLayout* flow = wrappingRow(pills, 6);
        if (_fields.roleName) {
            // A role always asks for a dot; without a role colour the pill falls back to the
            // accent.
            flow->addWidget(newProfilePill(*_fields.roleName, &HalvoColors::accentSoft, &HalvoColors::accent,
                                           _fields.roleColor, true, pills));
        }
        if (_fields.createdAt) {
            flow->addWidget(newProfilePill(memberSinceText(*_fields.createdAt), &HalvoColors::surfaceRaised,
                                           &HalvoColors::textSecondary, std::nullopt, false, pills));
        }
        column->addWidget(pills);
    }
    const bool about = hasText(_fields.bio);
    // Tests that a count is present, not that it is above zero: a count of 0 still gives the
    // heading "MUTUAL SERVERS — 0".
    const bool mutual = _fields.mutualServers && !_fields.isSelf;
    const bool message = !_fields.isSelf && _fields.canMessage;
    // The divider is drawn only when a section follows it. On one's own card with a blank bio, the
    // card ends after the pills.
    if (about || mutual || message) {
        column->addSpacing(12);
        column->addWidget(new Divider(Qt::Horizontal, body));
    }
    if (about) {
        column->addSpacing(12);
        column->addWidget(new TextLabel(QStringLiteral("ABOUT"), TextStyle::labelSmall, nullptr, body));
        column->addSpacing(4);
        auto* bio = new TextLabel(*_fields.bio, TextStyle::bodyMedium, &HalvoColors::textSecondary, body);
        bio->setWordWrap(true);
        column->addWidget(bio);
    }
    if (mutual) {
        column->addSpacing(12);
        column->addWidget(new TextLabel(QStringLiteral("MUTUAL SERVERS — ") + QString::number(*_fields.mutualServers),
                                        TextStyle::labelSmall, nullptr, body));
        // The count and the list are separate fields, so a count without a list shows the heading
        // alone.
        if (!_fields.mutualServerList.isEmpty()) {
            column->addSpacing(6);
            column->addWidget(mutualTiles());
        }
    }
    if (message) {
        column->addSpacing(16);
        auto* bar = new MessageBar(_fields.username, body);
        connect(bar, &QAbstractButton::clicked, this, [this] {
            if (_actions.onMessage) {
                _actions.onMessage();
            }
        });
        column->addWidget(bar);
        _message = bar;
    }
}

// Builds at most kMaxTiles server tiles and, if servers are left over, one tile that counts them.
// It appends to _tiles and then lays out that whole list, so it must run no more than once per
// card.
QWidget* UserProfileCardContent::mutualTiles()
{
    auto* row = new QWidget(this);
    FlowLayout* flow = wrappingRow(row, 5);
    const QList<MutualServerInfo>& list = _fields.mutualServerList;
    const int shown = int(std::min<qsizetype>(list.size(), kMaxTiles));
    for (int i = 0; i < shown; ++i) {
        const MutualServerInfo& s = list.at(i);
        _tiles.append(new MutualServerTile(initialsOf(s.name, 2), s.iconUrl, s.name, row));
    }
    // Reckoned from the total count, not from the list's length. With 12 in common and 10 listed,
    // 8 are shown and the last tile reads "+4"; with 3 of 3 shown nothing remains and no such tile
    // is made.
    const qint64 remaining = _fields.mutualServers.value_or(0) - shown;
    if (remaining > 0) {
        _tiles.append(new MutualServerTile(QStringLiteral("+") + QString::number(remaining), std::nullopt,
                                           QString::number(remaining) + QStringLiteral(" more"), row));
    }
    for (MutualServerTile* tile : _tiles) {
        flow->addWidget(tile);
    }
    return row;
}

QStringList UserProfileCardContent::tileLabels() const
{
    QStringList out;
    for (const MutualServerTile* tile : _tiles) {
        out << tile->label();
    }
    return out;
}

QStringList UserProfileCardContent::tileToolTips() const
{
    QStringList out;
    for (const MutualServerTile* tile : _tiles) {
        out << tile->tip();
    }
    return out;
}

// Gathers the labels among all descendants and orders them by height on the card. The order rests
// on widget positions, so the layout must have placed them first.
QStringList UserProfileCardContent::shownTexts() const
{
    QStringList out;
    const QList<QWidget*> all = findChildren<QWidget*>();
    QList<QWidget*> texts;
    for (QWidget* w : all) {
        if (qobject_cast<QLabel*>(w) || dynamic_cast<ElidedLabel*>(w)) {
            texts << w;
        }
    }
    // The labels have different parents, so their positions are mapped to the card before
    // comparing. The stable sort keeps labels at the same height in the order they were found.
    std::stable_sort(texts.begin(), texts.end(), [this](QWidget* a, QWidget* b) {
        return a->mapTo(this, QPoint(0, 0)).y() < b->mapTo(this, QPoint(0, 0)).y();
    });
    for (QWidget* w : texts) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            out << label->text();
        } else {
            // The filter above let through only these two kinds, so what is not a QLabel is an
            // ElidedLabel.
            out << static_cast<ElidedLabel*>(w)->text();
        }
    }
    return out;
}

void UserProfileCardContent::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    paintRoundedBox(p, QRectF(rect()), c.surface, c.border, kRadius);
}

} // namespace detail

} // namespace ostrim
