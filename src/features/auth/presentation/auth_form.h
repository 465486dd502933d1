#pragma once

#include <optional>

#include <QLineEdit>
#include <QWidget>

class QAction;
class QSpacerItem;
class QVBoxLayout;

namespace ostrim {

namespace detail {
class TextLabel;
}

// The product mark at the head of the signed-out forms: the accent tile with its bolt and
// the name in capitals.
class HalvoLogo : public QWidget {
    Q_OBJECT
public:
    explicit HalvoLogo(QWidget* parent = nullptr);
};

// A labelled text field of the signed-out forms: the caption, the field with its glyph in
// front, and the check's text under it once a submit found a fault.
class AuthField : public QWidget {
    Q_OBJECT
public:
    AuthField(const QString& label, const QString& glyph, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    QString text() const { return _edit->text(); }
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const { return _error; }
    // Hidden text with the eye button at the end that shows it again.
    void addRevealButton(std::function<void()> onToggle);
    void setHidden(bool hidden);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshGlyphs();

    QString _glyph;
    QLineEdit* _edit;
    detail::TextLabel* _errorLabel;
    std::optional<QString> _error;
    QAction* _leading = nullptr;
    QAction* _reveal = nullptr;
    bool _hidden = false;
};

// The page of a signed-out form: a scrollable column at most 400 px wide, centred, with
// `inset` on every side, on the page colour. Widgets go into column(). The column is centred
// when the page takes its size; what it gains later (errors under the fields) grows it
// downwards, so that nothing above moves.
class AuthPage : public QWidget {
    Q_OBJECT
public:
    explicit AuthPage(int inset, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return _column; }
    // Centres the column again, as it now is (after it has been given other content).
    void centre();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* _column;
    QWidget* _form;
    QWidget* _viewport;
    QVBoxLayout* _centring;
    QSpacerItem* _above;
    int _inset;
};

// A one-line text that is one word or two as a link: "Don't have an account? " + "Sign up".
QWidget* authLinkLine(const QString& lead, QWidget* button);

} // namespace ostrim
