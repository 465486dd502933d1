/*
 * Builds both faces of the Steam dialog, "not linked" and "linked", in the constructor and
 * afterwards mostly shows, hides and relabels them. Clicks go to the SteamLinkFlow that the screen
 * owns; the flow changes its state and emits changed(), and redraw() copies that state into the
 * widgets. Nothing is therefore decided from what a widget currently shows, except for the text
 * typed into the profile field. showEvent() ties the end of the flow to the closing of the
 * surrounding dialog.
 */
#include "features/steam/presentation/steam_connect_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/platform/url_launcher.h"
#include "core/router/dialog_host.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/box_layouts.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim {

namespace {

const QString kCommunityHost = QStringLiteral("steamcommunity.com");

// The label comes back without a parent; the layout it is put into adopts it. Wrapping is on
// because these texts are longer than a narrow dialog is wide.
detail::TextLabel* words(const QString& text, TextStyle style, detail::ColorSlot color = nullptr)
{
    auto* label = new detail::TextLabel(text, style, color);
    label->setWordWrap(true);
    return label;
}

detail::KitButton* button(const QString& label, detail::ButtonKind kind, const QString& glyph, const char* name)
{
    auto* b = new detail::KitButton(label, kind);
    b->setGlyph(glyph);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// The flow is a child of the screen and is deleted with it, so `_flow` needs no null check here.
// Both faces are built whatever the link status is, since the status is not known yet.
SteamConnectScreen::SteamConnectScreen(state::Container& container, SteamLinkFlow::Options options, QWidget* parent)
    : QWidget(parent), _container(container), _flow(new SteamLinkFlow(container, std::move(options), this))
{
    setObjectName(QStringLiteral("steamConnectScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _spinner = paddedSpinner();
    layout->addWidget(_spinner);

    // Not linked: the browser sign-in, or a pasted profile.
    _signInButton = button(QStringLiteral("Sign in through Steam"), detail::ButtonKind::filled, QStringLiteral("open_in_new"),
                           "signInButton");
    _signInButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _waitingHint = words(QStringLiteral("Finish signing in from the browser tab that just opened. This dialog updates by itself."),
                         TextStyle::bodySmall, &HalvoColors::textMuted);
    auto* copyLink = button(QStringLiteral("Copy sign-in link"), detail::ButtonKind::outlined, QStringLiteral("content_copy"),
                            "copySignInLink");
    _browserFailedBlock =
        vbox({words(QStringLiteral("Your browser didn't open. Copy the link and open it yourself; this dialog keeps watching "
                                     "for the sign-in."),
                      TextStyle::bodySmall, &HalvoColors::textMuted),
                hbox({copyLink}, 0)},
               8);
    _pollError = words({}, TextStyle::bodySmall, &HalvoColors::warning);
    _pollError->setObjectName(QStringLiteral("pollError"));
    auto* retry = button(QStringLiteral("Retry"), detail::ButtonKind::text, {}, "retryButton");
    auto* pasteInstead = button(QStringLiteral("Paste your profile link instead"), detail::ButtonKind::text, {}, "pasteInstead");
    _timedOutBlock = vbox({words(QStringLiteral("We didn't see Steam finish the sign-in. If you completed it, retry; otherwise "
                                                  "paste your profile link below instead."),
                                   TextStyle::bodySmall, &HalvoColors::warning),
                             hbox({retry, pasteInstead}, 8)},
                            8);

    auto* before = new detail::Divider;
    auto* after = new detail::Divider;
    QWidget* orLine = hbox({before, new detail::TextLabel(QStringLiteral("or"), TextStyle::bodySmall, &HalvoColors::textMuted), after}, 10);
    auto* orLayout = static_cast<QHBoxLayout*>(orLine->layout());
    // The two dividers share the spare width equally and "or" keeps its own. Index 3 lies past the
    // three widgets passed in, so it can only be an item hbox() adds itself; factor 0 keeps it
    // from taking a share.
    orLayout->setStretch(0, 1);
    orLayout->setStretch(2, 1);
    orLayout->setStretch(3, 0);

    _profileField = new QLineEdit;
    _profileField->setObjectName(QStringLiteral("profileField"));
    // The field shows no label: its example address is what it asks for.
    _profileField->setAccessibleName(QStringLiteral("https://") + kCommunityHost + QStringLiteral("/id/yourname"));
    _profileField->setPlaceholderText(QStringLiteral("https://") + kCommunityHost + QStringLiteral("/id/yourname"));
    // The hints steer input methods such as on-screen keyboards; they do not check what is typed.
    // Whether the text is a usable profile is left to the server.
    _profileField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhUrlCharactersOnly);
    _linkError = words({}, TextStyle::bodySmall, &HalvoColors::danger);
    _linkError->setObjectName(QStringLiteral("linkError"));
    _linkButton = button(QStringLiteral("Link account"), detail::ButtonKind::filled, {}, "linkButton");
    _linkButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _linkView = vbox({words(QStringLiteral("Link your Steam account"), TextStyle::titleLarge),
                        words(QStringLiteral("Lets game rooms show who you are on Steam, your CS2 stats, and — if you opt in "
                                             "later — your live matches."),
                              TextStyle::bodyMedium, &HalvoColors::textSecondary),
                        _signInButton, _waitingHint, _browserFailedBlock, _pollError, _timedOutBlock, orLine,
                        words(QStringLiteral("Paste your profile link"), TextStyle::titleSmall),
                        words(QStringLiteral("Your ") + kCommunityHost
                                  + QStringLiteral(" profile link or 17-digit SteamID64. Public profiles show stats; private "
                                                   "ones link but stay hidden."),
                              TextStyle::bodySmall, &HalvoColors::textSecondary),
                        _profileField, _linkError, _linkButton},
                       12);
    layout->addWidget(_linkView);

    // Linked.
    _avatar = new UserAvatar(QStringLiteral("steam"), QStringLiteral("Steam"), std::nullopt, 40);
    _linkedAs = words({}, TextStyle::titleMedium);
    _linkedAs->setObjectName(QStringLiteral("linkedAs"));
    QWidget* account = vbox({_linkedAs, words(QStringLiteral("Game rooms can show your CS2 stats and match activity."),
                                                TextStyle::bodySmall, &HalvoColors::textSecondary)},
                              2);
    QWidget* accountRow = hbox({_avatar, account}, 12);
    // The row's layout is kept because redraw() swaps the avatar inside it. The text column at
    // index 1 takes the spare width.
    _accountRow = static_cast<QHBoxLayout*>(accountRow->layout());
    _accountRow->setStretch(1, 1);
    _accountRow->setStretch(2, 0);
    _viewProfile = button(QStringLiteral("View Steam profile"), detail::ButtonKind::text, QStringLiteral("open_in_new"),
                          "viewProfile");
    _linkedError = words({}, TextStyle::bodySmall, &HalvoColors::danger);
    _linkedError->setObjectName(QStringLiteral("linkedError"));
    _unlinkButton = button(QStringLiteral("Unlink"), detail::ButtonKind::outlined, {}, "unlinkButton");
    _linkedView = vbox({accountRow, hbox({_viewProfile}, 0), _linkedError, hbox({_unlinkButton}, 0)}, 12);
    layout->addWidget(_linkedView);
    layout->addStretch(1);

    // The returned task is dropped here and in the handlers below. A QCoro task starts at once and
    // runs on without its handle, so the click returns at the first wait and the outcome arrives
    // through changed().
    connect(_signInButton, &QAbstractButton::clicked, this, [this] { _flow->startSteamSignIn(); });
    connect(copyLink, &QAbstractButton::clicked, this, [this] { copySignInLink(); });
    connect(retry, &QAbstractButton::clicked, this, [this] { _flow->retrySignIn(); });
    // This only moves the focus; the time-out notice stays until the flow's state changes.
    connect(pasteInstead, &QAbstractButton::clicked, this, [this] { _profileField->setFocus(Qt::OtherFocusReason); });
    // Return and the button share one path, so the flow's own check for empty text and a running
    // request covers both.
    connect(_profileField, &QLineEdit::returnPressed, this, [this] { _flow->linkProfile(_profileField->text()); });
    connect(_linkButton, &QAbstractButton::clicked, this, [this] { _flow->linkProfile(_profileField->text()); });
    connect(_viewProfile, &QAbstractButton::clicked, this, [this] {
        if (_flow->profileUrl()) {
            openWebLink(_container, *_flow->profileUrl());
        }
    });
    connect(_unlinkButton, &QAbstractButton::clicked, this, [this] { _flow->disconnect(); });
    // The field is emptied only once the server took the profile; a refused entry stays there to
    // be corrected.
    connect(_flow, &SteamLinkFlow::profileAccepted, _profileField, &QLineEdit::clear);
    // This connection has to exist before loadStatus() below, which emits changed() before its
    // first wait. The flow starts out as loading, so the first drawing shows the spinner alone.
    connect(_flow, &SteamLinkFlow::changed, this, &SteamConnectScreen::redraw);
    redraw();
    _flow->loadStatus();
}

// The constructor cannot look for the route, because the screen is not inside a dialog yet. A
// widget can be shown many times, so the flag keeps the connection single; without a route the
// search is repeated at the next showing.
void SteamConnectScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once inside a dialog, its closing ends the flow at once (the content is deleted a
    // little later).
    if (!_followsRoute) {
        if (DialogRoute* route = dialogRouteOf(this)) {
            _followsRoute = true;
            connect(route, &DialogRoute::finished, _flow, &SteamLinkFlow::close);
        }
    }
}

// Safe to call at any time and any number of times, as it derives everything from the flow and
// keeps only `_avatarId` between calls.
void SteamConnectScreen::redraw()
{
    const SteamLinkFlow& f = *_flow;
    // Exactly one of the three is visible: the spinner while loading, otherwise the face that
    // connected() picks. A foreground check therefore hides the form or the account until its
    // answer is in, while a background poll leaves the face standing.
    _spinner->setVisible(f.loading());
    _linkView->setVisible(!f.loading() && !f.connected());
    _linkedView->setVisible(!f.loading() && f.connected());

    _signInButton->setLabel(f.waitingForBrowser() ? QStringLiteral("Waiting for Steam sign-in…")
                                                  : QStringLiteral("Sign in through Steam"));
    _signInButton->setEnabled(!f.busy() && !f.waitingForBrowser());
    // When the browser did not open, the flow still waits and polls, so both flags are set; the
    // block with the copy button then takes the place of the hint.
    _waitingHint->setVisible(f.waitingForBrowser() && !f.browserFailed());
    _browserFailedBlock->setVisible(f.browserFailed());
    _pollError->setText(f.pollError().value_or(QString()));
    _pollError->setVisible(f.pollError().has_value());
    _timedOutBlock->setVisible(f.timedOut());
    _linkButton->setBusy(f.busy());
    _linkButton->setEnabled(!f.busy());

    // The flow has a single error for both faces. Writing it to both labels works because only one
    // face is visible at a time.
    for (detail::TextLabel* label : {_linkError, _linkedError}) {
        label->setText(f.error().value_or(QString()));
        label->setVisible(f.error().has_value());
    }
    // The avatar's colour follows the Steam id, which only a new avatar can take.
    const QString avatarId = f.steamId64().value_or(QStringLiteral("steam"));
    // "steam" is also the initial `_avatarId`, so nothing is swapped before an id is known. The
    // first status with an id swaps once, later polls with the same id keep the widget, and losing
    // the id after an unlink swaps back to "steam".
    if (avatarId != _avatarId) {
        _avatarId = avatarId;
        auto* fresh = new UserAvatar(avatarId, QStringLiteral("Steam"), std::nullopt, 40);
        // replaceWidget() hands back the old layout item, which the caller must delete, and leaves
        // the old widget alive. Hence two deletions, with the widget's coming after it has left
        // the layout.
        delete _accountRow->replaceWidget(_avatar, fresh);
        delete _avatar;
        _avatar = fresh;
    }
    _avatar->setName(f.personaName().value_or(QStringLiteral("Steam")));
    _avatar->setAvatarUrl(f.avatarUrl());
    // Falls back from the persona name to the Steam id and then to "your account", so the line is
    // never left without an ending.
    _linkedAs->setText(QStringLiteral("Linked as ")
                       + f.personaName().value_or(f.steamId64().value_or(QStringLiteral("your account"))));
    _viewProfile->setVisible(f.profileUrl().has_value());
    _unlinkButton->setEnabled(!f.busy());
}

// Without a sign-in address there is nothing to copy, and no toast claims otherwise. The address
// is the one the flow kept from its last successful request for it.
void SteamConnectScreen::copySignInLink()
{
    if (!_flow->signInUrl()) {
        return;
    }
    QGuiApplication::clipboard()->setText(*_flow->signInUrl());
    showToast(this, QStringLiteral("Sign-in link copied"), {.kind = ToastKind::success});
}

// The dialog is returned without a parent, so whoever opens it has to take care of it. `options`
// sets the pace of the polling, which lets a caller shorten it.
AppDialog* makeSteamConnectDialog(state::Container& container, SteamLinkFlow::Options options)
{
    AppDialogOptions frame;
    frame.icon = QStringLiteral("sports_esports");
    frame.width = 560;
    frame.scrollable = true;
    return new AppDialog(QStringLiteral("Steam"), new SteamConnectScreen(container, std::move(options)), frame);
}

// Uses the default options, that is a poll every 3000 ms and at most 60 checks.
QCoro::Task<> showSteamConnectDialog(QWidget* context, state::Container& container)
{
    co_await showDialog(context, makeSteamConnectDialog(container));
}

} // namespace ostrim
