#pragma once

#include <QString>
#include <QWidget>

namespace ostrim::detail {

// A key cap and what the key does.
class VoiceKeyHint : public QWidget {
    Q_OBJECT
public:
    VoiceKeyHint(const QString& keys, const QString& action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _keys;
    QString _action;
};

} // namespace ostrim::detail
