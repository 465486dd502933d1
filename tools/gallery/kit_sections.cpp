// The UI kit in the gallery: one function per section, each building its views anew for
// one theme panel. Controlled controls are wired to store their own reports, as a real
// owner would.
#include <QHBoxLayout>
#include <QLabel>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/network/api_failure.h"
#include "core/router/dialog_host.h"
#include "gallery_section.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/desktop_checkbox.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/number_stepper.h"
#include "shared/widgets/pane_splitter.h"
#include "shared/widgets/segmented_control.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim::gallery {

namespace {

// Centres the items vertically at their own heights, and the stretch at the end keeps them to the
// left when the panel is wider.
QWidget* row(const QList<QWidget*>& items, int spacing = 12)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return w;
}

// Unlike row(), this sets no alignment, so an item may grow to the full width of the column.
QWidget* column(const QList<QWidget*>& items, int spacing = 8)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item);
    }
    return w;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    // Without this, QLabel guesses the format and would render text that looks like markup instead
    // of showing it as written.
    label->setTextFormat(Qt::PlainText);
    AppTypography::apply(label, TextStyle::bodySmall);
    return label;
}

QWidget* dialogActions()
{
    // An empty lambda still counts as a handler, so those actions can be pressed and do nothing.
    // "Disabled" is given none. The busy flag is shown both with and without the primary style.
    return row({new AppDialogAction("Save", [] {}, {.primary = true}),
                new AppDialogAction("Delete", [] {}, {.danger = true}), new AppDialogAction("Cancel", [] {}),
                new AppDialogAction("Disabled"), new AppDialogAction("Saving", [] {}, {.primary = true, .busy = true}),
                new AppDialogAction("Waiting", [] {}, {.busy = true})},
               8);
}

// The actions need the dialog to close it, yet they have to exist before it does. They therefore
// share a holder that is filled in once the dialog is built. The widget passed in is where the
// toast is shown from; it lies outside the dialog, so it remains after the dialog closes.
AppDialog* sampleDialog(QWidget* toastFrom)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText("Channel name");
    field->setAccessibleName(field->placeholderText());
    QPointer<QWidget> from = toastFrom;
    // The lambdas copy what they capture, so a plain QPointer would stay null in them after the
    // dialog is assigned. The shared holder lets them see the later value, and as it does not own
    // the dialog, it does not keep it alive.
    auto self = std::make_shared<QPointer<AppDialog>>();
    // Serves both the Create button and the dialog's own submit, so the two ways cannot drift
    // apart. The field's text is read before the route closes, because closing may take the field
    // with it.
    auto submit = [self, field, from] {
        showToast(from, QStringLiteral("Created #%1").arg(field->text()), {.kind = ToastKind::success});
        if (*self) {
            // There is no route when the dialog is not open in a host, so the result is checked.
            // Closing with true reports success, while Cancel closes without a result.
            if (DialogRoute* route = dialogRouteOf(*self)) {
                route->close(true);
            }
        }
    };
    AppDialogOptions options;
    options.icon = "tag";
    options.footer = "Names are lower case.";
    options.actions = {new AppDialogAction("Cancel",
                                           [self] {
                                               if (*self) {
                                                   if (DialogRoute* r = dialogRouteOf(*self)) {
                                                       r->close();
                                                   }
                                               }
                                           }),
                       new AppDialogAction("Create", submit, {.primary = true})};
    options.width = 420;
    options.onSubmit = submit;
    auto* dialog = new AppDialog("Create channel", field, options);
    *self = dialog;
    return dialog;
}

QWidget* dialogFrame()
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The frame as it looks in a dialog, placed inline.
    auto* body = new QLabel("The body sits 16 px inside the frame. Footer notes sit at the left of the bar.");
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    AppTypography::apply(body, TextStyle::bodyMedium);
    AppDialogOptions options;
    options.icon = "settings";
    options.footer = "A footer note";
    options.actions = {new AppDialogAction("Cancel", [] {}), new AppDialogAction("Apply", [] {}, {.primary = true})};
    options.width = 420;
    auto* frame = new AppDialog("Inline frame with a rather long title that is cut", body, options);
    frame->setFixedWidth(420);
    // The height is taken from the hint after the width is fixed, which keeps the inline frame at
    // its natural height instead of filling the column.
    frame->setFixedHeight(frame->sizeHint().height());
    // With only a width set, this frame has neither icon, footer nor actions, to compare with the
    // full one above.
    AppDialogOptions bare;
    bare.width = 420;
    auto* noFooter = new AppDialog("No actions, no footer", caption("Just a body."), bare);
    noFooter->setFixedWidth(420);
    noFooter->setFixedHeight(noFooter->sizeHint().height());
    auto* open = new AppDialogAction("Open dialog", {}, {.primary = true});
    // The handler is set after construction because it captures the button itself. Each press
    // builds a new dialog, and passing the button as the origin opens it over the panel that the
    // button is in.
    open->setOnPressed([open] { openDialog(open, sampleDialog(open)); });
    layout->addWidget(frame);
    layout->addWidget(noFooter);
    layout->addWidget(row({open}));
    return holder;
}

// The pointer is taken by value and kept in the coroutine's frame, since the caller returns while
// the dialog is still open. It turns null if the button is destroyed in the meantime, hence the
// second look at it after the wait.
QCoro::Task<> askToKick(QPointer<QWidget> from)
{
    // Execution stops here until the dialog is answered. Anything but a confirmation leads to the
    // neutral "Nothing changed" toast.
    const bool kick =
        co_await showConfirmDialog(from, "Kick member?", "Ann & co. can join again with an invite.", "Kick");
    if (from) {
        showToast(from, kick ? "Member kicked" : "Nothing changed", {.kind = kick ? ToastKind::success : ToastKind::info});
    }
}

QWidget* confirmation()
{
    auto* ask = new AppDialogAction("Kick member", {}, {.danger = true});
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without anyone holding it.
    ask->setOnPressed([ask] { askToKick(ask); });
    return row({ask});
}

QWidget* toasts()
{
    auto* info = new AppDialogAction("Info", {});
    auto* success = new AppDialogAction("Success", {});
    auto* error = new AppDialogAction("Error", {});
    // Each toast names its own button as origin, so it appears in that button's panel. This one
    // uses the default options; the error sets a duration of six seconds for its longer text.
    info->setOnPressed([info] { showToast(info, "User ID copied"); });
    success->setOnPressed(
        [success] { showToast(success, "Check your email to verify your account.", {.kind = ToastKind::success}); });
    error->setOnPressed([error] {
        showToast(error, "Could not reach the server — check your connection. Your changes are kept.",
                  {.duration = std::chrono::seconds(6), .kind = ToastKind::error});
    });
    return row({info, success, error}, 8);
}

QWidget* errorViews()
{
    // The exception is made without being thrown, as the view takes an exception pointer. This one
    // carries a status and a message from the server in its body, while the plain one below is a
    // general error with no response to read, and no retry handler either.
    const auto failure = std::make_exception_ptr(
        ApiFailure(ApiFailureKind::httpStatus, ApiRequest{"GET", "/servers", {}, {}, {}},
                   ApiFailureResponse{500, QJsonObject{{"error", "The server is having a moment."}}}, "Server error"));
    auto* withRetry = new ApiErrorView(failure, [] {});
    auto* plain = new ApiErrorView(std::make_exception_ptr(std::runtime_error("x")));
    withRetry->setFixedSize(260, 170);
    plain->setFixedSize(260, 170);
    return row({withRetry, plain});
}

QWidget* avatars()
{
    QList<QWidget*> items;
    const std::optional<UserStatus> statuses[] = {std::nullopt, UserStatus::online, UserStatus::idle, UserStatus::dnd,
                                                  UserStatus::offline};
    const int sizes[] = {22, 24, 32, 40, 60, 80};
    int i = 0;
    for (int size : sizes) {
        // Six sizes run over five statuses, so the list wraps: 22 has no status, 24 is online, 32
        // idle, 40 dnd, 60 offline, and 80 again has none. Odd positions get a two-word name and
        // even ones a single word.
        items << new UserAvatar(QStringLiteral("user-%1").arg(i), i % 2 ? "Ann Lee" : "bob", std::nullopt, size,
                                statuses[i % 5]);
        ++i;
    }
    // A name of blanks has no letter to take an initial from, so this shows what the avatar falls
    // back to.
    items << new UserAvatar("x", "   ", std::nullopt, 40, UserStatus::online);
    return row(items, 10);
}

QWidget* paneSplitter()
{
    auto* area = new QWidget;
    area->setFixedHeight(110);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* left = new QWidget;
    // The same 120 is the splitter's starting value and its reset target below. Change the three
    // together, or the line and the pane start out of step.
    left->setFixedWidth(120);
    auto* leftLayout = new QVBoxLayout(left);
    QLabel* hint = caption("Drag the line; a double click resets it.");
    hint->setWordWrap(true);
    leftLayout->addWidget(hint);
    leftLayout->addWidget(new AppDialogAction("Edge", [] {}), 0, Qt::AlignRight);
    leftLayout->addStretch(1);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(caption("Content"));
    rightLayout->addStretch(1);
    // The owner keeps the width, as the shell does, and passes it back.
    auto line = std::make_shared<QPointer<PaneSplitter>>();
    // Weak pointers on both sides let the callback do nothing if either widget is already gone.
    QPointer<QWidget> pane = left;
    // Sets the pane first and then reports the value back to the splitter. The pane's width is cut
    // to whole pixels, so 150.7 gives 150, while the splitter keeps the fraction. The splitter is
    // reached through a shared holder because it does not exist yet when this lambda is made.
    auto apply = [pane, line](double w) {
        if (pane && *line) {
            pane->setFixedWidth(int(w));
            (*line)->setValue(w);
        }
    };
    // Dragging and resetting both go through apply, so the pane and the line change together in
    // either case. The width is limited to 80 to 220.
    auto* splitter = new PaneSplitter(120, 80, 220, apply, {}, true, [apply] { apply(120); });
    *line = splitter;
    layout->addWidget(left);
    layout->addWidget(splitter);
    // Only the right side has a stretch factor, so it takes up whatever width the left pane gives
    // or needs.
    layout->addWidget(right, 1);
    return area;
}

QWidget* toggles()
{
    auto* on = new DesktopToggle(true, {});
    auto* off = new DesktopToggle(false, {});
    // In the app the setting row passes its label on; the gallery has no rows.
    setControlLabel(on, "Switch on");
    setControlLabel(off, "Switch off");
    auto* checked = new DesktopCheckbox(true, {}, "Show link previews");
    auto* unchecked = new DesktopCheckbox(false, {}, "Play sounds");
    // The casts give the two kinds of control one common pointer type, which the list in the loop
    // needs.
    for (detail::ToggleButton* b : {static_cast<detail::ToggleButton*>(on), static_cast<detail::ToggleButton*>(off),
                                    static_cast<detail::ToggleButton*>(checked),
                                    static_cast<detail::ToggleButton*>(unchecked)}) {
        // The control reports a new value but leaves storing it to its owner. Without this
        // write-back a click would not change what is shown.
        b->setOnChanged([b](bool v) { b->setValue(v); });
    }
    return row({on, off, checked, unchecked}, 16);
}

QWidget* selects()
{
    // The four selects show a chosen value, no choice yet, no options at all, and a width left to
    // the control. The empty one needs no handler, as it has nothing to choose.
    auto* theme = new DesktopSelect<QString>({{"light", "Light"}, {"dark", "Dark"}, {"system", "System"}},
                                             QString("dark"), {}, 140.0, "Choose");
    theme->setOnChanged([theme](const QString& v) { theme->setValue(v); });
    auto* none = new DesktopSelect<QString>({{"a", "Alpha"}}, std::nullopt, {}, 140.0, "Pick a device");
    none->setOnChanged([none](const QString& v) { none->setValue(v); });
    auto* empty = new DesktopSelect<QString>({}, std::nullopt, {}, 140.0, "No devices");
    auto* natural = new DesktopSelect<int>({{1, "Tom & Jerry"}, {2, "Sylvester"}}, 1, {});
    natural->setOnChanged([natural](const int& v) { natural->setValue(v); });
    return row({theme, none, empty, natural}, 12);
}

QWidget* sliders()
{
    auto* volume = new DesktopSlider(0.8, 0, 1, std::nullopt, {});
    volume->setOnChanged([volume](double v) { volume->setValue(v); });
    // Six steps over 200 to 800 are 100 apart, so the starting 600 lies exactly on the fourth
    // step. The last argument turns the value into text without decimals.
    auto* stepped = new DesktopSlider(600, 200, 800, 6, {}, 160, [](double v) { return QString::number(v, 'f', 0); });
    stepped->setOnChanged([stepped](double v) { stepped->setValue(v); });
    // Starts above its maximum of 1 to show how such a value is drawn. With no handler to store a
    // report, it keeps the value it was given.
    auto* outside = new DesktopSlider(1.3, 0.5, 1, std::nullopt, {});
    setControlLabel(volume, "Volume");
    setControlLabel(stepped, "Six steps");
    setControlLabel(outside, "Value outside its range");
    // Two rows: three sliders side by side are wider than a panel's column.
    return column({row({volume, stepped}, 16), row({outside}, 16)});
}

QWidget* steppers()
{
    auto* minutes = new NumberStepper(5, 1, 60, 1, {}, "min");
    minutes->setOnChanged([minutes](int v) { minutes->setValue(v); });
    // The steppers at their limits have no handler, so they stay at 1 and 60 and keep showing the
    // limit state. The first one stores its reports and can be moved through the whole range.
    auto* atMin = new NumberStepper(1, 1, 60, 1, {}, "min");
    auto* atMax = new NumberStepper(60, 1, 60, 1, {}, "min");
    setControlLabel(minutes, "Minutes");
    setControlLabel(atMin, "At its minimum");
    setControlLabel(atMax, "At its maximum");
    return row({minutes, atMin, atMax}, 16);
}

QWidget* segments()
{
    auto* density = new SegmentedControl<QString>(
        {{"compact", "Compact", {}}, {"cozy", "Cozy", {}}, {"roomy", "Roomy", {}}}, QString("cozy"), {});
    density->setOnChanged([density](const QString& v) { density->setValue(v); });
    // These segments carry a colour each, where the ones above leave it empty. QColor ignores the
    // missing alpha in such a number and makes the colour opaque.
    auto* status = new SegmentedControl<int>(
        {{1, "Online", QColor(0x23d160)}, {2, "Idle", QColor(0xf59e0b)}, {3, "Busy", QColor(0xef4444)}}, 1, {});
    status->setOnChanged([status](const int& v) { status->setValue(v); });
    setControlLabel(density, "Density");
    setControlLabel(status, "Status");
    return column({density, status});
}

} // namespace

QList<GallerySection> kitSections()
{
    // The panel calls each function once per theme, so the functions must build new widgets each
    // time and keep none between calls.
    return {
        {"Dialog actions", dialogActions},
        {"Dialog frame", dialogFrame},
        {"Confirmation", confirmation},
        {"Toasts", toasts},
        {"Error view", errorViews},
        {"Avatars", avatars},
        {"Pane splitter", paneSplitter},
        {"Switch and checkbox", toggles},
        {"Select", selects},
        {"Slider", sliders},
        {"Number stepper", steppers},
        {"Segmented control", segments},
    };
}

} // namespace ostrim::gallery
