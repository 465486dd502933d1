#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "core/state/container.h"

class QVBoxLayout;

namespace ostrim {

class LazyList;
class MembersNotifier;
struct ServerMemberInfo;

namespace detail {
class MemberTile;

// A section title of the members pane ("ONLINE — 3").
class MembersSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit MembersSectionHeader(QString text, QWidget* parent = nullptr);
    QString text() const { return _text; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};
} // namespace detail

// The members pane of one server, beside a channel's messages: its online members, then its
// offline ones, each section under a header with its count, in the order the member list
// holds them. Rows are built only while they are in or near view.
class MembersPanel : public QWidget {
    Q_OBJECT
public:
    MembersPanel(state::Container& container, QString serverId, QWidget* parent = nullptr);
    const QString& serverId() const { return _serverId; }

    // What the list area shows now: the spinner, the error view or the list.
    QWidget* shownArea() const { return _shown; }
    LazyList* list() const { return _list; }
    // The rows and headers built now, top to bottom.
    QList<detail::MemberTile*> tiles() const;
    QStringList sectionTitles() const;

    // The lines of the list, shared with what builds its rows.
    struct Rows;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Follows a presence change of one member by moving that member's line alone; false when
    // the change needs the lines built anew.
    bool followPresence(const MembersNotifier& holder, const QList<ServerMemberInfo>& members);
    void show(QWidget* area);

    state::Container& _container;
    QString _serverId;
    state::Watch _watch;
    state::Watch _pictureWatch;
    QWidget* _spinner;
    LazyList* _list;
    QPointer<QWidget> _error;
    QWidget* _shown = nullptr;
    QVBoxLayout* _area;
    std::shared_ptr<Rows> _rows;
    quint64 _shownVersion = 0;
};

} // namespace ostrim
