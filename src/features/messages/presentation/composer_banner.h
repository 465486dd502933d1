#pragma once

#include <functional>

#include <QWidget>

#include "shared/models/message.h"

namespace ostrim::detail {

class ElidedLabel;
class TextLabel;

// The strip above the composer while replying to or editing a message.
class ComposerBanner : public QWidget {
    Q_OBJECT
public:
    enum class Kind { reply, edit };
    ComposerBanner(Kind kind, std::function<void()> onCancel, QWidget* parent = nullptr);
    void setMessage(const Message& message);
    QString lead() const;
    QString preview() const;
    QWidget* closeButton() const { return _close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind _kind;
    TextLabel* _lead;
    TextLabel* _who;
    ElidedLabel* _preview;
    QWidget* _close;
};

} // namespace ostrim::detail
