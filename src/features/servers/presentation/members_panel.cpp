/*
 * Shows the members of one server, grouped under an online and an offline heading. refresh() is
 * the one place where state becomes display: it reads the members provider, shows either the error
 * view, the spinner or the list, and for the list flattens the members into rows with rowsOf(). It
 * runs once at construction and again when the members or the signed-in user's picture change. The
 * list gets keys and callbacks rather than finished widgets, and builds or updates a widget from
 * the row at a given index.
 */
#include "features/servers/presentation/members_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "features/auth/signed_in_user.h"
#include "features/channels/presentation/lazy_list.h"
#include "features/servers/members_notifier.h"
#include "features/servers/presentation/member_tile.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// The prefixes keep the two kinds of keys apart, so no user id can collide with a section's key.
const QString kSectionKey = QStringLiteral("section:");
const QString kMemberKey = QStringLiteral("member:");

// One line of the list: a section title or a member.
struct Row {
    QString key;
    QString title;                     // a section
    std::optional<ServerMemberInfo> member;
};

QList<Row> rowsOf(const MemberList& members)
{
    QList<Row> rows;
    QSet<QString> keys;
    // Goes over the members twice, first to count, since the heading with the number comes before
    // its members. A section without members adds no heading.
    auto section = [&](bool online, const QString& word) {
        qsizetype count = 0;
        for (const ServerMemberInfo& m : members) {
            count += m.isOnline() == online ? 1 : 0;
        }
        if (count == 0) {
            return;
        }
        // The count is in the title but not in the key, so the key stays the same while members
        // come and go.
        rows.append({kSectionKey + word, word + QStringLiteral(" — ") + QString::number(count), std::nullopt});
        for (const ServerMemberInfo& m : members) {
            if (m.isOnline() != online) {
                continue;
            }
            // One row per entry, even should the list name a user twice.
            QString key = kMemberKey + m.userId;
            // `keys` spans both sections, so a user u7 named once online and once offline gets
            // "member:u7" and "member:u7#2". The number rises until a free key is found.
            for (int n = 2; keys.contains(key); ++n) {
                key = kMemberKey + m.userId + QLatin1Char('#') + QString::number(n);
            }
            keys.insert(key);
            rows.append({key, {}, m});
        }
    };
    section(true, QStringLiteral("ONLINE"));
    section(false, QStringLiteral("OFFLINE"));
    return rows;
}

QFont sectionFont()
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

namespace detail {

MembersSectionHeader::MembersSectionHeader(QString text, QWidget* parent) : QWidget(parent), _text(std::move(text))
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(_text);
}

// The accessible name is a separate copy of the text, so it has to be set along with it.
void MembersSectionHeader::setText(const QString& text)
{
    _text = text;
    setAccessibleName(text);
    update();
}

QSize MembersSectionHeader::sizeHint() const
{
    // 16 px above the text and 4 px below; paintEvent takes the same 20 px off again. A font
    // height of 13.2 is rounded up to 14 and gives 34.
    return QSize(200, 16 + int(std::ceil(QFontMetricsF(sectionFont()).height())) + 4);
}

void MembersSectionHeader::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const QFont f = sectionFont();
    p.setFont(f);
    p.setPen(AppTypography::color(TextStyle::labelSmall, c));
    const QRectF text(12, 16, width() - 24, height() - 20);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(_text, Qt::ElideRight, text.width()));
}

} // namespace detail

MembersPanel::MembersPanel(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId))
{
    markRegion(this);
    detail::repaintOnThemeChange(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(48);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    auto* title = new detail::TextLabel(QStringLiteral("Members"), TextStyle::titleSmall, nullptr, header);
    title->setWeight(600);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addWidget(new detail::Divider(Qt::Horizontal, this));

    auto* area = new QWidget(this);
    _area = new QVBoxLayout(area);
    _area->setContentsMargins(0, 0, 0, 0);
    column->addWidget(area, 1);

    _spinner = new QWidget(area);
    auto* spinnerLayout = new QVBoxLayout(_spinner);
    spinnerLayout->addWidget(new ProgressSpinner(28, 3, nullptr, _spinner), 0, Qt::AlignCenter);
    _area->addWidget(_spinner);
    _list = new LazyList(area);
    _list->setPadding(8, 8);
    new KeyboardList(_list);
    _area->addWidget(_list);

    // The watches are set up after the widgets because refresh() uses _area, _spinner and _list.
    _watch = _container.watch(membersProvider(_serverId), [this] { refresh(); });
    // The user's own picture can change while the member list stays the same, so it needs a watch
    // of its own.
    _pictureWatch = watchSignedInPicture(_container, [this](const OwnPicture&) { refresh(); });
    refresh();
}

void MembersPanel::show(QWidget* area)
{
    // _error is null until a load has failed, hence the check; the others exist from the
    // constructor on.
    for (QWidget* w : {_spinner, static_cast<QWidget*>(_list), _error.data()}) {
        if (w) {
            w->setVisible(w == area);
        }
    }
    _shown = area;
}

void MembersPanel::refresh()
{
    const state::AsyncValue<MemberList>& state = _container.read(membersProvider(_serverId)).state();
    // The error is tested before the value, so a failed load shows the error view even if the
    // state still holds a list.
    if (state.hasError()) {
        if (_error) {
            // deleteLater() leaves the deletion to the event loop, so the old view is not
            // destroyed in the middle of one of its own handlers.
            _error->deleteLater();
        }
        // The queued call has the panel as its context object, so Qt drops it if the panel is
        // destroyed first.
        _error = new ApiErrorView(
            state.errorPtr(),
            [this] {
                // Once the click is over: the load it starts replaces this view.
                QMetaObject::invokeMethod(this, [this] { _container.invalidate(membersProvider(_serverId)); },
                                          Qt::QueuedConnection);
            },
            _area->parentWidget());
        _area->addWidget(_error);
        show(_error);
        return;
    }
    const MemberList* members = state.valueOrNull();
    if (!members) {
        show(_spinner);
        return;
    }
    // A copy, because the provider's list is const here and the picture addresses are replaced for
    // display only.
    MemberList shown = *members;
    const OwnPicture own = signedInPicture(_container);
    for (ServerMemberInfo& m : shown) {
        m.avatarUrl = own.shownFor(m.userId, m.avatarUrl);
    }
    // The callbacks run after refresh() has returned, so they share ownership of the rows. A
    // reference to a local list would dangle; the next refresh() makes a new list and leaves this
    // one unchanged.
    auto rows = std::make_shared<QList<Row>>(rowsOf(shown));
    LazyList::Items items;
    for (const Row& r : *rows) {
        items.keys << r.key;
    }
    state::Container* container = &_container;
    const QString serverId = _serverId;
    items.build = [rows, container, serverId](int i) -> QWidget* {
        const Row& r = rows->at(i);
        if (r.member) {
            return new detail::MemberTile(*container, *r.member, serverId);
        }
        return new detail::MembersSectionHeader(r.title);
    };
    // A widget is updated only if its class fits the kind of row now at this index; otherwise it
    // is left as it is.
    items.update = [rows](QWidget* w, int i) {
        const Row& r = rows->at(i);
        if (auto* tile = qobject_cast<detail::MemberTile*>(w); tile && r.member) {
            tile->setMember(*r.member);
        } else if (auto* header = qobject_cast<detail::MembersSectionHeader*>(w)) {
            header->setText(r.title);
        }
    };
    // Estimates by kind of row, 44 px for a member and 36 for a heading; the heading's own height
    // comes from its font in sizeHint().
    items.estimate = [rows](int i) { return rows->at(i).member ? 44 : 36; };
    _list->setItems(std::move(items));
    show(_list);
}

// Returns the tiles in row order. qobject_cast gives null for headings and for a null widget, so
// such rows drop out and the result can be shorter than the member list.
QList<detail::MemberTile*> MembersPanel::tiles() const
{
    QList<detail::MemberTile*> out;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto* tile = qobject_cast<detail::MemberTile*>(_list->widgetAt(i))) {
            out << tile;
        }
    }
    return out;
}

QStringList MembersPanel::sectionTitles() const
{
    QStringList out;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto* header = qobject_cast<detail::MembersSectionHeader*>(_list->widgetAt(i))) {
            out << header->text();
        }
    }
    return out;
}

void MembersPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).surface);
}

} // namespace ostrim
