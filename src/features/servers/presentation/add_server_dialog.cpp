/*
 * Draws and runs the dialog that creates a server from a template or joins one by invite code. A
 * frame widget holds one of two views at a time, builds a new view on each switch and animates its
 * own height to the view's size hint. The choice view keeps its state in plain members and redraws
 * from them through one refresh; the join view does the same work by hand. Requests to the servers
 * notifier and to GitHub are coroutines that may outlive their view, so after a wait they check a
 * guarded pointer before touching it. Success closes the dialog; a failed create shows a toast, a
 * failed join an error under the field.
 */
#include "features/servers/presentation/add_server_dialog.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/network/api_failure.h"
#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/theme/icons.h"
#include "features/servers/github_repos.h"
#include "features/servers/presentation/add_server_parts.h"
#include "shared/widgets/view_parts.h"
#include "features/servers/servers_notifier.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/toast.h"

namespace ostrim::detail {

namespace {

constexpr int kInset = 24;
constexpr int kResizeMs = 200;

// Plain Latin-1 literals, turned into QString with fromLatin1 where they are used, so text outside
// Latin-1 would come out wrong. The key is what gets selected, compared and passed to
// createServer; the label also goes into the name placeholder.
struct TemplateSpec {
    const char* key;
    const char* label;
    const char* glyph;
    const char* description;
};
// The chips appear in this order. The key "dev" is also written out in refresh() and
// tapTemplate(), where it brings up the GitHub part, so changing it here alone would cut that part
// off.
const TemplateSpec kTemplates[] = {
    {"dev", "Developer", "code", "GitHub integration, CI/CD, code review channels"},
    {"gaming", "Gaming", "sports_esports", "Voice channels, LFG, team coordination"},
    {"community", "Community", "groups", "Moderation tools, events, engagement"},
};

// An unknown key gives an empty string, which would leave the placeholder as "My  Server" with two
// spaces; the keys passed in come from chips built out of the same table.
QString labelOf(const QString& key)
{
    for (const TemplateSpec& t : kTemplates) {
        if (key == QLatin1String(t.key)) {
            return QString::fromLatin1(t.label);
        }
    }
    return {};
}

// One stretch takes the spare width: behind the items by default, which keeps them left, or before
// them with stretchFirst, which pushes them right as for the dialog buttons. Adding an item to the
// layout makes the row its parent, so items may be passed without one and are deleted with the
// row.
QWidget* hbox(const QList<QWidget*>& items, int spacing, QWidget* parent, bool stretchFirst = false)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    if (stretchFirst) {
        row->addStretch(1);
    }
    for (QWidget* item : items) {
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    if (!stretchFirst) {
        row->addStretch(1);
    }
    return w;
}

// A line, a small caption, a line.
class OrSeparator : public QWidget {
public:
    explicit OrSeparator(QWidget* parent) : QWidget(parent)
    {
        repaintOnThemeChange(this);
        setFixedHeight(AppTypography::lineHeight(TextStyle::labelSmall));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        const QString text = QStringLiteral("OR CREATE");
        const QFont f = AppTypography::font(TextStyle::labelSmall);
        const int w = QFontMetrics(f).horizontalAdvance(text);
        const int mid = height() / 2;
        // Leaves 12 pixels clear on both sides of the text. With a width of 300 and text 60 wide,
        // left is 120 - 12 = 108: the first line covers 0 to 108, the text 120 to 180, and the
        // second line starts at 108 + 60 + 24 = 192 and is again 108 long.
        const int left = (width() - w) / 2 - 12;
        p.fillRect(QRect(0, mid, left, 1), c.border);
        p.fillRect(QRect(left + w + 24, mid, width() - left - w - 24, 1), c.border);
        p.setFont(f);
        p.setPen(c.textMuted);
        p.drawText(QRect(left + 12, 0, w, height()), Qt::AlignCenter, text);
    }
};

// The box with two example codes.
class ExampleBox : public QWidget {
public:
    explicit ExampleBox(QWidget* parent) : QWidget(parent)
    {
        repaintOnThemeChange(this);
        // The same sum that paintEvent walks down with y: margin 16, icon 36, gap 8, caption line,
        // gap 4, code line, margin 16. Nothing is laid out by Qt here, so a change to one must be
        // made in the other or the text is cut off or sits off centre.
        setFixedHeight(16 + 36 + 8 + AppTypography::lineHeight(TextStyle::bodySmall) + 4
                       + AppTypography::lineHeight(TextStyle::bodyMedium) + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.background);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        int y = 16;
        Icons::paint(p, QRectF((width() - 36) / 2.0, y, 36, 36), QStringLiteral("link"), c.accent);
        y += 36 + 8;
        const int smallH = AppTypography::lineHeight(TextStyle::bodySmall);
        p.setFont(AppTypography::font(TextStyle::bodySmall));
        p.setPen(c.textSecondary);
        p.drawText(QRect(0, y, width(), smallH), Qt::AlignCenter, QStringLiteral("Invite codes look like"));
        y += smallH + 4;
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(13);
        mono.setWeight(QFont::DemiBold);
        p.setFont(mono);
        p.setPen(c.textPrimary);
        p.drawText(QRect(0, y, width(), AppTypography::lineHeight(TextStyle::bodyMedium)), Qt::AlignCenter,
                   QStringLiteral("HtqRLvoK  or  Rafin_T4"));
    }
};

TextLabel* title(const QString& text, QWidget* parent) { return new TextLabel(text, TextStyle::titleLarge, nullptr, parent); }

} // namespace

// ---- choice view ----

AddServerChoiceContent::AddServerChoiceContent(state::Container& container, std::function<void()> onJoin,
                                               QWidget* parent)
    : QWidget(parent), _container(container)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    column->addWidget(title(QStringLiteral("Add a Server"), this));
    column->addSpacing(4);
    column->addWidget(new TextLabel(QStringLiteral("Create your own or join an existing one"), TextStyle::bodySmall,
                                    nullptr, this));
    column->addSpacing(20);

    _joinCard = new ActionCard(QStringLiteral("login"), QStringLiteral("Join a Server"),
                               QStringLiteral("Enter an invite code to join"), this);
    // The callback is held by value, and the test matters because calling an empty std::function
    // throws. In the dialog it replaces this very view, which is why the old view is deleted later
    // and not during the click.
    connect(_joinCard, &QAbstractButton::clicked, this, [onJoin] {
        if (onJoin) {
            onJoin();
        }
    });
    column->addWidget(_joinCard);
    column->addSpacing(12);
    column->addWidget(new OrSeparator(this));
    column->addSpacing(12);

    // The same cards go into two lists: this one has the element type hbox takes, while _chips
    // keeps them as TemplateCard so refresh() can mark the selected one.
    QList<QWidget*> chips;
    for (const TemplateSpec& t : kTemplates) {
        auto* chip = new TemplateCard(QString::fromLatin1(t.key), QString::fromLatin1(t.label), QString::fromLatin1(t.glyph),
                                      QString::fromLatin1(t.description), this);
        connect(chip, &QAbstractButton::clicked, this, [this, key = chip->key()] { tapTemplate(key); });
        _chips << chip;
        chips << chip;
    }
    column->addWidget(hbox(chips, 8, this));
    column->addSpacing(16);

    // The selector is not made here: rebuildRepoSelect() appends it to this layout, so it lands
    // below the caption and the spinner. The 12 pixels beneath belong to the section itself and
    // vanish with it when it is hidden.
    _repoSection = new QWidget(this);
    auto* repo = new QVBoxLayout(_repoSection);
    repo->setContentsMargins(0, 0, 0, 12);
    repo->setSpacing(0);
    auto* caption = new TextLabel(QStringLiteral("GITHUB REPOSITORY"), TextStyle::labelSmall,
                                  &HalvoColors::textSecondary, _repoSection);
    caption->setWeight(700);
    repo->addWidget(hbox({new GlyphView(QStringLiteral("code"), 16, &HalvoColors::textSecondary, QSize(16, 16)), caption},
                         6, _repoSection));
    repo->addSpacing(8);
    _repoSpinner = new ProgressSpinner(20, 2, &HalvoColors::accent, _repoSection);
    repo->addWidget(_repoSpinner, 0, Qt::AlignHCenter);
    column->addWidget(_repoSection);

    _hint = hbox({new GlyphView(QStringLiteral("info_outline"), 14, &HalvoColors::textMuted, QSize(14, 14)),
                  new TextLabel(QStringLiteral("Connect GitHub in Settings to auto-link a repo"), TextStyle::bodySmall,
                                &HalvoColors::textMuted)},
                 6, this);
    // hbox() sets the margins to zero; the bottom gap is put back inside the hint, so that hiding
    // the hint leaves no empty strip above the name field.
    _hint->layout()->setContentsMargins(0, 0, 0, 12);
    column->addWidget(_hint);

    _name = new LabelledField(QStringLiteral("Server name"), QString(), this);
    connect(_name->field(), &QLineEdit::returnPressed, this, [this] { _create(); });
    column->addWidget(_name);
    column->addSpacing(20);

    _cancelButton = new KitButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { closeDialogOf(this); });
    _createButton = new KitButton(QStringLiteral("Create Server"), ButtonKind::filled, this);
    connect(_createButton, &QAbstractButton::clicked, this, [this] { _create(); });
    column->addWidget(hbox({_cancelButton, _createButton}, 8, this, true));

    _name->setFocus();
    // Has to come after the widgets are made, since it reaches into the chips, the section, the
    // hint, the spinner, the field and the create button without testing for null.
    refresh();
}

// Null while there is no selector: before GitHub is known to be connected and while the
// repositories load.
SelectField* AddServerChoiceContent::repoSelect() const { return qobject_cast<SelectField*>(_repoSelect.data()); }

// The "None" entry carries an empty string, which becomes no repository at all, so createServer
// gets nullopt and not an empty name. A value such as "owner/repo" is kept as it is.
void AddServerChoiceContent::chooseRepo(const std::optional<QString>& fullName)
{
    _selectedRepo = fullName && !fullName->isEmpty() ? fullName : std::nullopt;
    refresh();
}

// Brings the widgets in line with the members and changes none of those choices itself, so it can
// be called repeatedly. Code that changes the template, the repository, the GitHub state or the
// busy flag must call it afterwards, or the view shows the old state.
void AddServerChoiceContent::refresh()
{
    for (TemplateCard* chip : _chips) {
        // An empty optional equals no key, so with no template chosen each chip is cleared.
        chip->setSelected(_template == chip->key());
    }
    const bool developer = _template == QLatin1String("dev");
    _repoSection->setVisible(developer && _githubConnected);
    _hint->setVisible(developer && !_githubConnected);
    _repoSpinner->setVisible(_loadingRepos);
    rebuildRepoSelect();
    // With "gaming" chosen this reads "My Gaming Server". It is only a hint: a name left empty is
    // not replaced by it, and _create() does nothing then.
    _name->field()->setPlaceholderText(_template ? QStringLiteral("My ") + labelOf(*_template) + QStringLiteral(" Server")
                                                 : QStringLiteral("My Awesome Server"));
    _createButton->setBusy(_creating);
}

// Removes, builds or updates the selector to fit the present state. An existing one is updated in
// place because this also runs from its own change callback, through chooseRepo() and refresh(),
// where deleting it would destroy the caller.
void AddServerChoiceContent::rebuildRepoSelect()
{
    // While loading, the spinner stands in the selector's place. The code relies on _repoSelect
    // reading null once its widget is deleted, as the next call tests it to decide between
    // building and updating.
    if (_loadingRepos || !_githubConnected) {
        delete _repoSelect.data();
        return;
    }
    QList<SelectOption<QString>> options{{QString(), QStringLiteral("None")}};
    for (const QJsonObject& repo : _repos) {
        const QString name = repo.value(QStringLiteral("full_name")).toString();
        options.append({name, name});
    }
    // The static cast holds only as long as _repoSelect is given nothing but a
    // DesktopSelect<QString>, which is what the branch below stores.
    auto* select = static_cast<DesktopSelect<QString>*>(_repoSelect.data());
    if (!select) {
        select = new DesktopSelect<QString>(options, _selectedRepo.value_or(QString()), {}, std::nullopt, QString(),
                                            _repoSection);
        select->setOnChanged([this](const QString& value) { chooseRepo(value); });
        select->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        static_cast<QVBoxLayout*>(_repoSection->layout())->addWidget(select);
        _repoSelect = select;
    } else {
        select->setOptions(options);
        select->setValue(_selectedRepo.value_or(QString()));
    }
}

// Works as a toggle: tapping "gaming" selects it, tapping it again leaves no template, and tapping
// another chip moves the selection there.
void AddServerChoiceContent::tapTemplate(const QString& key)
{
    _template = _template == key ? std::nullopt : std::optional<QString>(key);
    // The repository choice is shown for the developer template only. Dropping it on each tap
    // keeps a repository picked there from being sent along with another template.
    _selectedRepo.reset();
    refresh();
    // Tested after the toggle, so a tap that deselects the developer chip asks nothing. The
    // returned task is not awaited; QCoro starts it at once and lets it run on without its task
    // object.
    if (_template == QLatin1String("dev") && !_githubConnected) {
        _checkGitHubStatus();
    }
}

QCoro::Task<> AddServerChoiceContent::_checkGitHubStatus()
{
    // The view can be deleted while the request is out, so past the wait members are reached
    // through self, and only once it has been tested.
    QPointer<AddServerChoiceContent> self(this);
    bool linked = false;
    try {
        linked = co_await fetchGitHubLinked(_container);
    } catch (...) {
        // The hint stays; choosing the developer template again asks again.
    }
    // Checks can overlap when the chip is tapped on, off and on again before the first answer. The
    // first positive answer sets the flag and loads the repositories; a later one finds it set and
    // stops here.
    if (!self || !linked || self->_githubConnected) {
        co_return;
    }
    self->_githubConnected = true;
    self->refresh();
    co_await self->_loadGitHubRepos();
}

QCoro::Task<> AddServerChoiceContent::_loadGitHubRepos()
{
    QPointer<AddServerChoiceContent> self(this);
    _loadingRepos = true;
    refresh();
    try {
        // The answer goes into a local first, because the view may be gone when it arrives; it is
        // moved into the member only after the test.
        QList<QJsonObject> repos = co_await fetchGitHubRepos(_container);
        if (self) {
            self->_repos = std::move(repos);
        }
    } catch (...) {
        // The selector keeps what it had: "None" at least.
    }
    // Reached after success and failure alike, so the spinner does not stay up when the request
    // fails. The refresh then builds the selector from whatever _repos holds.
    if (self) {
        self->_loadingRepos = false;
        self->refresh();
    }
}

// A name of blanks only is ignored, and so is a second Enter or click while a request is out,
// which would otherwise create a second server. The flag stays set after success, so nothing more
// is sent while the dialog closes.
QCoro::Task<> AddServerChoiceContent::_create()
{
    const QString name = _name->text().trimmed();
    if (name.isEmpty() || _creating) {
        co_return;
    }
    QPointer<AddServerChoiceContent> self(this);
    _creating = true;
    refresh();
    ServersNotifier& servers = _container.read(serversProvider.ref());
    try {
        co_await servers.createServer(name, _selectedRepo, _template);
        if (self) {
            closeDialogOf(self);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // When the view has gone, for example because the user switched to joining, the failure is
        // shown nowhere, just as a success then closes nothing.
        if (self) {
            self->_creating = false;
            self->refresh();
            showToast(self, friendlyApiError(failure, QStringLiteral("Could not create the server.")),
                      {.kind = ToastKind::error});
        }
    }
}

// ---- join view ----

JoinServerContent::JoinServerContent(state::Container& container, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), _container(container)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    auto* back = new IconButton(QStringLiteral("arrow_back"), 20, &HalvoColors::textSecondary, QSize(24, 24),
                                QStringLiteral("Back"), this);
    connect(back, &QAbstractButton::clicked, this, [onBack] {
        if (onBack) {
            onBack();
        }
    });
    _back = back;
    column->addWidget(hbox({back, title(QStringLiteral("Join a Server"), this)}, 8, this));
    column->addSpacing(4);
    column->addWidget(new TextLabel(QStringLiteral("Enter an invite code to join an existing server"),
                                    TextStyle::bodySmall, nullptr, this));
    column->addSpacing(24);
    column->addWidget(new ExampleBox(this));
    column->addSpacing(20);

    _code = new LabelledField(QStringLiteral("Invite Code"), QStringLiteral("Paste invite code here"), this);
    _code->setLeadingGlyph(QStringLiteral("tag"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(18);
    mono.setWeight(QFont::DemiBold);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    _code->field()->setFont(mono);
    _code->field()->setProperty("ostrimMonospace", true);
    // In Qt a style sheet's font wins over setFont(), so the family, size and weight are repeated
    // here and have to be changed in both places. The letter spacing is given through the font
    // alone.
    _code->field()->setStyleSheet(QStringLiteral("QLineEdit { font-family: \"%1\"; font-size: 18px; font-weight: 600; }")
                                      .arg(mono.family()));
    _code->field()->setAlignment(Qt::AlignCenter);
    connect(_code->field(), &QLineEdit::returnPressed, this, [this] { _join(); });
    column->addWidget(_code);
    column->addSpacing(20);

    auto* cancel = new KitButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeDialogOf(this); });
    _joinButton = new GlyphButton(QStringLiteral("login"), QStringLiteral("Join Server"), this);
    connect(_joinButton, &QAbstractButton::clicked, this, [this] { _join(); });
    column->addWidget(hbox({cancel, _joinButton}, 8, this, true));
    _code->setFocus();
}

QString JoinServerContent::error() const { return _code->error(); }

QCoro::Task<> JoinServerContent::_join()
{
    const QString code = _code->text().trimmed();
    if (code.isEmpty() || _joining) {
        co_return;
    }
    QPointer<JoinServerContent> self(this);
    _joining = true;
    _code->setError({});
    _joinButton->setBusy(true);
    _joinButton->setLabel(QStringLiteral("Joining..."));
    ServersNotifier& servers = _container.read(serversProvider.ref());
    // Empty stands for success further down, so a new failure branch has to put some text in here
    // or the dialog would close as if the join had worked.
    QString error;
    try {
        co_await servers.joinServer(code);
    } catch (const ApiFailure& failure) {
        // Told apart by the answer's status, never by digits in the failure's text. A refused
        // join (a ban) is no failure to try again: the backend's own words say why.
        const QString failed = QStringLiteral("Failed to join server");
        // Worked out inside the handler because std::current_exception() gives the failure only
        // there. A 404 reads "Invalid invite code", while a 500 falls through to the general text.
        error = failure.status() == 404   ? QStringLiteral("Invalid invite code")
                : failure.status() == 409 ? QStringLiteral("You are already a member")
                : failure.status() == 403 ? apiServerMessage(std::current_exception()).value_or(failed)
                                          : failed;
    } catch (...) {
        error = QStringLiteral("Failed to join server");
    }
    // Placed after the try block so that one test covers both outcomes; what follows uses self and
    // not this.
    if (!self) {
        co_return;
    }
    if (error.isEmpty()) {
        closeDialogOf(self);
        co_return;
    }
    // Only a failure makes the button usable again. After a success _joining stays true, so
    // another Enter during closing sends nothing.
    self->_joining = false;
    self->_joinButton->setBusy(false);
    self->_joinButton->setLabel(QStringLiteral("Join Server"));
    self->_code->setError(error);
}

// ---- frame ----

AddServerDialog::AddServerDialog(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container), _resize(new QVariantAnimation(this))
{
    markAsDialog(this);
    setAccessibleName(QStringLiteral("Add a Server"));
    repaintOnThemeChange(this);
    setFixedWidth(kWidth);
    _resize->setDuration(kResizeMs);
    _resize->setEasingCurve(QEasingCurve::InOutCubic);
    // _height is set before updateGeometry() because sizeHint() reports it: a surrounding layout
    // asks for the hint again and must get the new step of the animation.
    connect(_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _height = v.toInt();
        updateGeometry();
        resize(kWidth, _height);
    });
    // The animation and its connection come first, since setShowJoin() ends in follow(), which
    // uses _resize.
    setShowJoin(false);
    _height = _view->sizeHint().height();
}

void AddServerDialog::setShowJoin(bool showJoin)
{
    _showJoin = showJoin;
    // Switching builds the view afresh, so going back starts the choice over.
    QWidget* next = showJoin ? static_cast<QWidget*>(new JoinServerContent(_container, [this] { setShowJoin(false); }, this))
                             : new AddServerChoiceContent(_container, [this] { setShowJoin(true); }, this);
    // There is no old view on the first call, from the constructor. Later calls come from a click
    // inside the old view, so it is hidden at once but deleted only when control is back in the
    // event loop.
    if (_view) {
        _view->removeEventFilter(this);
        _view->hide();
        _view->deleteLater();
    }
    _view = next;
    next->installEventFilter(this);
    // No layout manages the view, so it gets its full height by hand straight away while the frame
    // around it is still growing or shrinking. A child added to a window already on screen also
    // stays hidden until show() is called.
    next->setGeometry(0, 0, kWidth, next->sizeHint().height());
    next->show();
    // The view's field takes the focus, as it would have had the view been there first.
    if (AddServerChoiceContent* choice = choiceView()) {
        choice->nameField()->field()->setFocus();
    } else if (JoinServerContent* join = joinView()) {
        join->codeField()->field()->setFocus();
    }
    follow(next->sizeHint().height());
}

// Moves the dialog towards a height. A running animation is redirected even if the wanted height
// equals the one it is just passing, as it would otherwise run on to its old target.
void AddServerDialog::follow(int height)
{
    if (height == _height && _resize->state() != QAbstractAnimation::Running) {
        return;
    }
    _resize->stop();
    // Before the dialog is on screen there is nothing to animate: the height is taken at once, and
    // sizeHint() carries it to whoever places the dialog.
    if (!isVisible()) {
        _height = height;
        updateGeometry();
        return;
    }
    // Starts from the height reached so far, so a change of target causes no jump: on the way from
    // 400 to 500, a request for 420 made at 450 runs from 450 to 420.
    _resize->setStartValue(_height);
    _resize->setEndValue(height);
    _resize->start();
}

bool AddServerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends the view a LayoutRequest when its contents change size, as when the repository
    // section appears or an error is set. The event is only observed and passed on, so the view
    // still lays itself out.
    if (watched == _view && event->type() == QEvent::LayoutRequest) {
        follow(_view->sizeHint().height());
    }
    return QWidget::eventFilter(watched, event);
}

QSize AddServerDialog::sizeHint() const { return QSize(kWidth, _height); }

void AddServerDialog::resizeEvent(QResizeEvent*)
{
    if (_view) {
        // The view is never squeezed below its size hint. With the dialog at 380 and a view
        // needing 460, the view stays 460 tall and its lowest 80 pixels are cut off until the
        // animation catches up. The null test covers a resize before the first view exists.
        _view->setGeometry(0, 0, kWidth, std::max(height(), _view->sizeHint().height()));
    }
}

void AddServerDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HalvoColors& c = HalvoColorsContext::colors(this);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    p.setClipRect(rect());
    // Moving the edges in by half a pixel centres the one-pixel border on whole pixels; on the
    // bare rectangle half of it would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace ostrim::detail
