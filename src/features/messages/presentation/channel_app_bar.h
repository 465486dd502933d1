#pragma once

#include <functional>

#include <QWidget>

namespace ostrim::detail {

class ElidedLabel;
class GlyphView;

// The 40 px strip above a channel: its icon and name, the search button and the members toggle.
class ChannelAppBar : public QWidget {
    Q_OBJECT
public:
    ChannelAppBar(std::function<void()> onSearch, std::function<void()> onToggleMembers, QWidget* parent = nullptr);
    void setChannel(const QString& glyph, const QString& name);
    void setMembersVisible(bool visible);
    // The members toggle shows only where there is a members pane to show (a server's text
    // channel): in a direct message it would only change its own colour.
    void setMembersAvailable(bool available);
    QString name() const;
    QString glyph() const;
    QWidget* searchButton() const { return _search; }
    QWidget* membersButton() const { return _members; }
    bool membersShown() const { return _membersShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlyphView* _icon;
    ElidedLabel* _name;
    QWidget* _search;
    QWidget* _members;
    bool _membersShown = false;
};

} // namespace ostrim::detail
