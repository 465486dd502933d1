#pragma once

#include "core/state/container.h"
#include "shared/models/channel.h"
#include "shared/widgets/pressable.h"

namespace ostrim {

class AppDialog;

// The dialogs of a channel's menu and of a category's plus button. Each opens over the
// window of `context` and returns at once; a failure keeps the dialog open and shows an
// error toast, so nothing is lost without a word.
AppDialog* showEditChannelDialog(QWidget* context, state::Container& container, const QString& serverId,
                                 const Channel& channel);
AppDialog* showDeleteChannelDialog(QWidget* context, state::Container& container, const QString& serverId,
                                   const Channel& channel);
AppDialog* showCreateChannelDialog(QWidget* context, state::Container& container, const QString& serverId,
                                   const QString& categoryId);

namespace detail {

// A channel-type choice of the create-channel dialog: one of a group of radio buttons.
class ChannelTypeOption : public Pressable {
    Q_OBJECT
public:
    ChannelTypeOption(const QString& glyph, const QString& label, QWidget* parent = nullptr);
    QString label() const { return _label; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QString _label;
    bool _selected = false;
    class Tween* _selection;
};

} // namespace detail
} // namespace ostrim
