/*
 * Declares the dialog that adds a server, either by creating one from a template or by joining
 * with an invite code. AddServerDialog holds its current view in _view, and choiceView() and
 * joinView() are casts of that one pointer, so at most one of them is non-null. Each view takes
 * the shared state container by reference and a callback for switching to the other view. The slow
 * work is declared as QCoro tasks, with flags such as _creating and _joining readable from
 * outside.
 */
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QVariantAnimation;

namespace ostrim {
class ProgressSpinner;
}

namespace ostrim::detail {

class ActionCard;
class GlyphButton;
class KitButton;
class LabelledField;
class TemplateCard;
class TextLabel;
class SelectField;

// The create-or-join view: a template, for the developer template a repository of the
// linked GitHub account, and the server's name.
class AddServerChoiceContent : public QWidget {
    Q_OBJECT
public:
    // The container is kept as a reference, so it must outlive this widget; the same holds for the
    // other two classes here.
    AddServerChoiceContent(state::Container& container, std::function<void()> onJoin, QWidget* parent = nullptr);

    // No template chosen is an empty optional, which is not the same as a template whose key is an
    // empty string.
    std::optional<QString> templateKey() const { return _template; }
    std::optional<QString> selectedRepo() const { return _selectedRepo; }
    bool isCreating() const { return _creating; }
    bool isLoadingRepos() const { return _loadingRepos; }
    bool githubConnected() const { return _githubConnected; }
    QList<QJsonObject> repos() const { return _repos; }

    ActionCard* joinCard() const { return _joinCard; }
    QList<TemplateCard*> chips() const { return _chips; }
    LabelledField* nameField() const { return _name; }
    KitButton* createButton() const { return _createButton; }
    KitButton* cancelButton() const { return _cancelButton; }
    QWidget* repoSection() const { return _repoSection; }
    QWidget* connectHint() const { return _hint; }
    SelectField* repoSelect() const;
    // Chooses an entry of the repository selector as a click would (none: "None").
    void chooseRepo(const std::optional<QString>& fullName);

    void tapTemplate(const QString& key);
    QCoro::Task<> _create();

private:
    void refresh();
    void rebuildRepoSelect();
    QCoro::Task<> _checkGitHubStatus();
    QCoro::Task<> _loadGitHubRepos();

    state::Container& _container;
    std::optional<QString> _template;
    bool _creating = false;
    std::optional<QString> _selectedRepo;
    QList<QJsonObject> _repos;
    bool _loadingRepos = false;
    bool _githubConnected = false;

    ActionCard* _joinCard;
    QList<TemplateCard*> _chips;
    QWidget* _repoSection;
    ProgressSpinner* _repoSpinner;
    // A QPointer, unlike the raw child pointers around it: it turns null by itself when the
    // selector is deleted, so the selector can be rebuilt without leaving a dangling pointer here.
    QPointer<QWidget> _repoSelect;
    QWidget* _hint;
    LabelledField* _name;
    KitButton* _cancelButton;
    KitButton* _createButton;
};

// The invite-code view.
class JoinServerContent : public QWidget {
    Q_OBJECT
public:
    JoinServerContent(state::Container& container, std::function<void()> onBack, QWidget* parent = nullptr);

    LabelledField* codeField() const { return _code; }
    GlyphButton* joinButton() const { return _joinButton; }
    QWidget* backButton() const { return _back; }
    bool isJoining() const { return _joining; }
    QString error() const;

    QCoro::Task<> _join();

private:
    state::Container& _container;
    bool _joining = false;
    QWidget* _back;
    LabelledField* _code;
    GlyphButton* _joinButton;
};

// The add-server dialog: the choice view or the join view in one 460 px frame that
// follows its content's height.
class AddServerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    explicit AddServerDialog(state::Container& container, QWidget* parent = nullptr);

    // qobject_cast gives null when _view is null or holds the other class, so a caller has to
    // check the result. Both views carry Q_OBJECT, which the cast needs.
    AddServerChoiceContent* choiceView() const { return qobject_cast<AddServerChoiceContent*>(_view.data()); }
    JoinServerContent* joinView() const { return qobject_cast<JoinServerContent*>(_view.data()); }
    bool showsJoin() const { return _showJoin; }
    void setShowJoin(bool showJoin);

    QSize sizeHint() const override;
    // The minimum equals the hint, so a layout does not squeeze the dialog below the size that
    // sizeHint() gives.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(int height);

    state::Container& _container;
    bool _showJoin = false;
    QPointer<QWidget> _view;
    int _height = 0;
    QVariantAnimation* _resize;
};

} // namespace ostrim::detail
