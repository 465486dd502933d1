/*
 * Guides a user through setting up live match tracking: it requests a config for the channel,
 * shows it with the steps to install it, and offers a copy button. The constructor builds every
 * view once, and redraw picks the one to show from the loading, link and error state. _setup
 * changes that state around one request and runs on opening and on each retry. If the answer is
 * that a Steam account must be linked first, the dialog offers to close itself and open the Steam
 * dialog instead.
 */
#include "features/game_room/presentation/gsi_setup_dialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "features/game_room/game_room_providers.h"
#include "features/game_room/presentation/game_layout.h"
#include "features/steam/presentation/steam_connect_screen.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/box_layouts.h"
#include "shared/widgets/kit_parts.h"
#include "core/theme/halvo_colors.h"

namespace ostrim {

namespace {

// Names the file when the answer gave one: "gamestate_integration_x.cfg" yields "Save it as
// gamestate_integration_x.cfg inside ...". Without a name, the text gives the pattern the user's
// own name must follow.
QString savePathText(const std::optional<QString>& filename)
{
    const QString where = QStringLiteral("Counter-Strike Global Offensive > game > csgo > cfg (in your Steam library folder).");
    if (filename) {
        return QStringLiteral("Save it as ") + *filename + QStringLiteral(" inside ") + where;
    }
    return QStringLiteral("Save it as a file whose name starts with gamestate_integration_ and ends in .cfg inside ") + where;
}

// One numbered instruction. The text takes the remaining width and wraps, while the number stays
// level with its first line. The layout makes both labels children of the returned line.
QWidget* step(const QString& number, detail::TextLabel* text)
{
    auto* n = new detail::TextLabel(number, TextStyle::bodySmall, &HalvoColors::accent);
    n->setWeight(700);
    n->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(n, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return line;
}

} // namespace

GsiSetupDialog::GsiSetupDialog(state::Container& container, QString channelId, QWidget* opener, QWidget* parent)
    : QWidget(parent), _container(container), _channelId(std::move(channelId)), _opener(opener)
{
    setObjectName(QStringLiteral("gsiSetupDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _spinner = paddedSpinner();
    layout->addWidget(_spinner);

    auto* linkSteam = new detail::KitButton(QStringLiteral("Link Steam account"), detail::ButtonKind::filled);
    linkSteam->setObjectName(QStringLiteral("linkSteamButton"));
    _linkFirstView = game::column({game::paragraph(QStringLiteral("Link your Steam account first"), TextStyle::titleMedium),
                                   game::paragraph(QStringLiteral("Live match cards belong to a Steam account. Link yours, then "
                                                                  "run this setup again."),
                                                   TextStyle::bodySmall, &HalvoColors::textSecondary),
                                   game::leftAligned(linkSteam)},
                                  12);
    layout->addWidget(_linkFirstView);

    // Left empty here, as the file name comes with the answer; redraw fills it in.
    _saveStep = new detail::TextLabel(QString(), TextStyle::bodySmall);
    _configText = new QPlainTextEdit;
    _configText->setObjectName(QStringLiteral("configText"));
    _configText->setAccessibleName(QStringLiteral("Config"));
    _configText->setReadOnly(true);
    _configText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long config lines scroll sideways instead of being broken, so they look as they will in the
    // file.
    _configText->setLineWrapMode(QPlainTextEdit::NoWrap);
    _configText->setMaximumHeight(180);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    _configText->setFont(mono);
    // The application's field style sets a larger size; this box keeps the small one.
    _configText->setStyleSheet(QStringLiteral("QPlainTextEdit { font-size: 11px; }"));
    _configText->setProperty("ostrimMonospace", true);
    _configText->viewport()->setProperty("ostrimMonospace", true);
    _copyButton = new detail::KitButton(QStringLiteral("Copy config"), detail::ButtonKind::filled);
    _copyButton->setObjectName(QStringLiteral("copyConfigButton"));
    auto* keepPrivate = game::paragraph(QStringLiteral("Keep this config to yourself — the link inside it is what lets the game post "
                                                       "as you."),
                                        TextStyle::labelSmall, &HalvoColors::textMuted);
    _configView = game::column(
        {game::paragraph(QStringLiteral("CS2 itself streams your match to Ostrim — an official Valve feature, no software to "
                                        "install."),
                         TextStyle::bodySmall, &HalvoColors::textSecondary),
         step(QStringLiteral("1."), new detail::TextLabel(QStringLiteral("Copy the config below."), TextStyle::bodySmall)),
         step(QStringLiteral("2."), _saveStep),
         step(QStringLiteral("3."), new detail::TextLabel(QStringLiteral("Restart CS2. Your matches now appear here as live cards."),
                                                          TextStyle::bodySmall)),
         _configText, game::leftAligned(_copyButton), keepPrivate},
        12);
    layout->addWidget(_configView);

    _errorText = game::paragraph({}, TextStyle::bodyMedium, &HalvoColors::danger);
    _errorText->setObjectName(QStringLiteral("setupError"));
    auto* tryAgain = new detail::KitButton(QStringLiteral("Try again"), detail::ButtonKind::outlined);
    tryAgain->setObjectName(QStringLiteral("tryAgainButton"));
    _errorView = game::column({_errorText, game::leftAligned(tryAgain)}, 12);
    layout->addWidget(_errorView);
    layout->addStretch(1);

    connect(linkSteam, &QAbstractButton::clicked, this, [this] { openSteamLink(); });
    connect(_copyButton, &QAbstractButton::clicked, this, [this] { _copy(); });
    connect(tryAgain, &QAbstractButton::clicked, this, [this] { _setup(); });
    // Has to come last: _setup calls redraw before its first wait, and redraw touches the widgets
    // of all four views.
    _setup();
}

void GsiSetupDialog::redraw()
{
    // Exactly one view is visible. Loading hides the other three; after it the Steam link request
    // wins over the error, and the config shows only when neither is set. The order matters
    // because _setup also sets _error when a link is needed.
    _spinner->setVisible(_loading);
    _linkFirstView->setVisible(!_loading && _needsSteamLink);
    _configView->setVisible(!_loading && !_needsSteamLink && !_error);
    _errorView->setVisible(!_loading && !_needsSteamLink && _error.has_value());
    _saveStep->setText(savePathText(_filename));
    _errorText->setText(_error.value_or(QString()));
    _copyButton->setLabel(_copied ? QStringLiteral("Copied") : QStringLiteral("Copy config"));
    _copyButton->setGlyph(_copied ? QStringLiteral("check") : QStringLiteral("content_copy"));
}

QCoro::Task<> GsiSetupDialog::_setup()
{
    // The dialog can be closed while the request runs, so its life is tracked from outside the
    // object. The number tells the latest request from earlier ones.
    QPointer<GsiSetupDialog> self(this);
    const quint64 request = ++_requests;
    _loading = true;
    _error.reset();
    _needsSteamLink = false;
    redraw();
    try {
        GsiSetup answer = co_await requestGsiSetup(_container, _channelId);
        // self is tested first, as _requests belongs to a dialog that may be gone. If request 1 is
        // still waiting when a second call raises _requests to 2, the answer to 1 is dropped here
        // and the second call finishes the loading state.
        if (!self || request != _requests) {
            co_return;
        }
        _filename = std::move(answer.filename);
        _config = std::move(answer.config);
        _configText->setPlainText(_config.value_or(QString()));
    } catch (...) {
        // A failure can arrive just as late as an answer, so the same test guards the members
        // here.
        if (!self || request != _requests) {
            co_return;
        }
        const QString text =
            friendlyApiError(std::current_exception(), QStringLiteral("Could not set up live tracking. Please try again."));
        // The case is recognised by the wording of the message alone: if that phrase changes, the
        // user gets the plain error view with its retry instead of the link button.
        _needsSteamLink = text.contains(QLatin1String("Link your Steam account"));
        _error = text;
    }
    _loading = false;
    redraw();
}

void GsiSetupDialog::_copy()
{
    // Nothing to copy until an answer has brought a config; the clipboard is then left as it was.
    if (!_config) {
        return;
    }
    QGuiApplication::clipboard()->setText(*_config);
    _copied = true;
    redraw();
}

void GsiSetupDialog::openSteamLink()
{
    // Both are fetched before the route closes, since closing may end this dialog and its members
    // must not be read afterwards. Without an opener, the top-level window serves as the starting
    // point.
    QWidget* from = _opener ? _opener.data() : window();
    state::Container& container = _container;
    if (DialogRoute* route = dialogRouteOf(this)) {
        route->close();
    }
    showSteamConnectDialog(from, container);
}

AppDialog* makeGsiSetupDialog(state::Container& container, const QString& channelId, QWidget* opener)
{
    AppDialogOptions frame;
    frame.icon = QStringLiteral("sensors");
    frame.width = 560;
    frame.scrollable = true;
    // The content is handed to the AppDialog frame, which supplies the title, the icon and the
    // scrolling.
    return new AppDialog(QStringLiteral("Live match tracking"), new GsiSetupDialog(container, channelId, opener), frame);
}

QCoro::Task<> showGsiSetupDialog(QWidget* context, state::Container& container, QString channelId)
{
    // context is used twice: the dialog is shown from it, and it is the opener from which
    // openSteamLink later shows the Steam dialog.
    co_await showDialog(context, makeGsiSetupDialog(container, channelId, context));
}

} // namespace ostrim
