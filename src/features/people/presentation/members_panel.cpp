#include "features/people/presentation/members_panel.h"

#include <QHBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "features/auth/signed_in_user.h"
#include "shared/widgets/lazy_list.h"
#include "features/servers/members_notifier.h"
#include "features/people/presentation/member_tile.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

const QString kSectionKey = QStringLiteral("section:");
const QString kMemberKey = QStringLiteral("member:");

// The lines of the list: the online section, then the offline one, each a title and its
// members by their place in the member list. A line costs an index and a shared key, so a
// list of a hundred thousand members is laid out anew in a few milliseconds and holds no
// second copy of a member.
QString sectionTitle(bool online, qsizetype count)
{
    return (online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE")) + QStringLiteral(" — ") + QString::number(count);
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

void MembersSectionHeader::setText(const QString& text)
{
    _text = text;
    setAccessibleName(text);
    update();
}

QSize MembersSectionHeader::sizeHint() const
{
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

// The lines of the list: the online section, then the offline one, each a title and its
// members by their place in the member list. A line costs an index and a shared key, so a
// list of a hundred thousand members is laid out anew in a few milliseconds and holds no
// second copy of a member; a presence change moves one line.
struct MembersPanel::Rows {
    QList<int> members; // the member's place in the list, ascending in each section; -1 a title
    qsizetype online = 0;
    qsizetype offline = 0;

    // The offline title stands after the online members (and their title, when any).
    qsizetype offlineTitle() const { return online > 0 ? online + 1 : 0; }
    QString titleAt(qsizetype line) const
    {
        return line == offlineTitle() && offline > 0 ? sectionTitle(false, offline) : sectionTitle(true, online);
    }
};

namespace {

std::pair<std::shared_ptr<MembersPanel::Rows>, QStringList> rowsOf(const MemberList& members)
{
    auto rows = std::make_shared<MembersPanel::Rows>();
    QStringList keys;
    for (const ServerMemberInfo& m : members) {
        rows->online += m.isOnline() ? 1 : 0;
    }
    rows->offline = members.size() - rows->online;
    const qsizetype lines = members.size() + (rows->online > 0) + (rows->offline > 0);
    keys.reserve(lines);
    rows->members.reserve(lines);
    auto section = [&](bool wantOnline, const QString& word, qsizetype count) {
        if (count == 0) {
            return;
        }
        keys.append(kSectionKey + word);
        rows->members.append(-1);
        for (qsizetype i = 0; i < members.size(); ++i) {
            const ServerMemberInfo& m = members.at(i);
            if (m.isOnline() != wantOnline) {
                continue;
            }
            // The member list holds each user once; a user id that reads like one of these
            // keys is told apart from them.
            const bool plain = !m.userId.startsWith(kSectionKey) && !m.userId.startsWith(kMemberKey);
            keys.append(plain ? m.userId : kMemberKey + m.userId);
            rows->members.append(int(i));
        }
    };
    section(true, QStringLiteral("ONLINE"), rows->online);
    section(false, QStringLiteral("OFFLINE"), rows->offline);
    return {std::move(rows), std::move(keys)};
}

} // namespace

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

    _watch = _container.watch(membersProvider(_serverId), [this] { refresh(); });
    _pictureWatch = watchSignedInPicture(_container, [this](const OwnPicture&) { refresh(); });
    refresh();
}

void MembersPanel::show(QWidget* area)
{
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
    if (state.hasError()) {
        if (_error) {
            _error->deleteLater();
        }
        _error = new ApiErrorView(
            state.errorPtr(),
            [this] {
                // Once the click is over: the load it starts replaces this view.
                QMetaObject::invokeMethod(
                    this, [this] { _container.read(membersProvider(_serverId)).reload(); }, Qt::QueuedConnection);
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
    MembersNotifier& holder = _container.read(membersProvider(_serverId));
    if (followPresence(holder, *members)) {
        show(_list);
        return;
    }
    auto built = rowsOf(*members);
    const std::shared_ptr<Rows> rows = built.first;
    _rows = rows;
    _shownVersion = holder.version();
    LazyList::Items items;
    items.keys = std::move(built.second);
    state::Container* container = &_container;
    const QString serverId = _serverId;
    // The rows are read from the holder's own list, never a copy of it: a copy held here would
    // make every presence change copy the whole list.
    QPointer<MembersNotifier> notifier(&holder);
    auto memberAt = [notifier, rows](int i) -> const ServerMemberInfo* {
        const int index = rows->members.at(i);
        const MemberList* list = notifier ? notifier->valueOrNull() : nullptr;
        return list && index >= 0 && index < list->size() ? &list->at(index) : nullptr;
    };
    // The signed-in user's own row shows the picture just chosen, before the list says so.
    const OwnPicture own = signedInPicture(_container);
    auto shownMember = [own](const ServerMemberInfo& m) {
        ServerMemberInfo shown = m;
        shown.avatarUrl = own.shownFor(m.userId, m.avatarUrl);
        return shown;
    };
    items.build = [rows, container, serverId, memberAt, shownMember](int i) -> QWidget* {
        if (const ServerMemberInfo* m = memberAt(i)) {
            return new detail::MemberTile(*container, shownMember(*m), serverId);
        }
        return new detail::MembersSectionHeader(rows->titleAt(i));
    };
    items.update = [rows, memberAt, shownMember](QWidget* w, int i) {
        if (auto* tile = qobject_cast<detail::MemberTile*>(w)) {
            if (const ServerMemberInfo* m = memberAt(i)) {
                tile->setMember(shownMember(*m));
            }
        } else if (auto* header = qobject_cast<detail::MembersSectionHeader*>(w)) {
            header->setText(rows->titleAt(i));
        }
    };
    items.estimate = [rows](int i) { return rows->members.at(i) >= 0 ? 44 : 36; };
    _list->setItems(std::move(items));
    show(_list);
}

bool MembersPanel::followPresence(const MembersNotifier& holder, const MemberList& members)
{
    // Only the change right after the one shown, of one member, both sections staying: the
    // member's line moves from one section to its place in the other.
    if (!_rows || holder.version() != _shownVersion + 1 || holder.presenceChangedAt().size() != 1
        || _list->count() != _rows->members.size()) {
        return false;
    }
    Rows& r = *_rows;
    const qsizetype changed = holder.presenceChangedAt().first();
    if (changed < 0 || changed >= members.size() || r.online == 0 || r.offline == 0) {
        return false;
    }
    const bool online = members.at(changed).isOnline();
    const qsizetype on = r.online;
    auto placeIn = [&](qsizetype begin, qsizetype end) {
        return qsizetype(std::lower_bound(r.members.cbegin() + begin, r.members.cbegin() + end, int(changed))
                         - r.members.cbegin());
    };
    const qsizetype inOnline = placeIn(1, 1 + on);
    const qsizetype inOffline = placeIn(on + 2, r.members.size());
    const bool wasOnline = inOnline < 1 + on && r.members.at(inOnline) == changed;
    const bool wasOffline = inOffline < r.members.size() && r.members.at(inOffline) == changed;
    if (!wasOnline && !wasOffline) {
        return false;
    }
    if (wasOnline != online) {
        if ((online ? r.offline : r.online) == 1) {
            return false; // a section empties: its title goes, which a full build handles
        }
        const qsizetype from = online ? inOffline : inOnline;
        const qsizetype to = online ? 1 + (inOnline - 1) : on + 1 + (inOffline - (on + 2));
        r.members.move(from, to);
        r.online += online ? 1 : -1;
        r.offline += online ? -1 : 1;
        _list->moveItem(int(from), int(to));
    }
    _list->updateBuilt();
    _shownVersion = holder.version();
    return true;
}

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
