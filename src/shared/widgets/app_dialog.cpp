#include "shared/widgets/app_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

#include "core/router/dialog_host.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kInset = 16;
constexpr int kIconSize = 15;
constexpr int kIconGap = 12;
constexpr int kActionGap = 8;
constexpr qreal kRadius = 12;
constexpr double kMaxHeightShare = 0.85;

// A scroll area that asks for its content's whole height, so the dialog grows with its
// body until the window's limit and only then scrolls.
class BodyScroll : public QScrollArea {
public:
    explicit BodyScroll(QWidget* parent) : QScrollArea(parent)
    {
        // The frame is no control: a stop of the Tab chain here would be a nameless filler
        // to a reader. The keyboard scrolls the body by moving among its controls.
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    }

    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return widget()->heightForWidth(w); }

    void watchContent()
    {
        if (widget()) {
            widget()->installEventFilter(this);
        }
    }

protected:
    // A scroll area keeps the size it was given when its content changes (a spinner that
    // gives way to a form): told here, the dialog around it asks for the new height.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

bool isTextField(const QObject* o)
{
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o)
           || qobject_cast<const QAbstractSpinBox*>(o);
}

} // namespace

AppDialog::AppDialog(const QString& title, QWidget* body, AppDialogOptions options, QWidget* parent)
    : QWidget(parent), _title(title), _options(std::move(options)), _body(body)
{
    markAsDialog(this);
    detail::repaintOnThemeChange(this);
    setObjectName(QStringLiteral("ostrimAppDialog"));
    setAccessibleName(title);
    // Focus lands on the frame when it opens, so its keys work without marking a control.
    setFocusPolicy(Qt::ClickFocus);
    setMaximumWidth(_options.width);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new detail::Divider(Qt::Horizontal, this));

    auto* inset = new QWidget(this);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    insetLayout->setSpacing(0);
    if (_body) {
        insetLayout->addWidget(_body);
    }
    if (_options.scrollable) {
        auto* scroll = new BodyScroll(this);
        scroll->setWidget(inset);
        scroll->watchContent();
        _scroll = scroll;
        // setWidget turns the fill on; the frame paints the dialog's colour.
        inset->setAutoFillBackground(false);
        column->addWidget(_scroll, 1);
    } else {
        column->addWidget(inset, 1);
    }

    if (!_options.actions.isEmpty() || !_options.footer.isEmpty()) {
        column->addWidget(new detail::Divider(Qt::Horizontal, this));
        _footerBar = buildFooter();
        column->addWidget(_footerBar);
    }

    if (_options.onSubmit) {
        // The main Return key only: the keypad's Enter is a different key and stays unbound,
        // and a modifier makes another sequence.
        _submit = new QShortcut(QKeySequence(Qt::Key_Return), this);
        _submit->setContext(Qt::WidgetWithChildrenShortcut);
        _submit->setAutoRepeat(true);
        connect(_submit, &QShortcut::activated, this, [this] {
            if (_options.onSubmit) {
                _options.onSubmit();
            }
        });
        // A text field takes Return for itself before any shortcut (a multi-line one for a
        // new line): the dialog asks first while one of its own fields has the focus.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (isTextField(now) && isAncestorOf(now)) {
                now->installEventFilter(this);
            }
        });
    }
}

QWidget* AppDialog::buildHeader()
{
    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kInset, 0, 8, 0);
    row->setSpacing(0);
    if (!_options.icon.isEmpty()) {
        row->addWidget(new detail::GlyphView(_options.icon, kIconSize, &HalvoColors::textSecondary,
                                             QSize(kIconSize, kIconSize), header));
        row->addSpacing(kIconGap);
    }
    row->addWidget(new detail::ElidedLabel(_title, TextStyle::titleMedium, nullptr, header), 1);
    _close = new detail::IconButton(QStringLiteral("close"), 16, &HalvoColors::textSecondary, QSize(24, 24),
                                    tr("Close"), header);
    connect(_close, &QAbstractButton::clicked, this, [this] {
        // The route decides; a dialog shown outside a route has nothing to close.
        if (DialogRoute* route = dialogRouteOf(this)) {
            route->dismiss();
        }
    });
    row->addWidget(_close);
    return header;
}

QWidget* AppDialog::buildFooter()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kInset, 12, kInset, 12);
    row->setSpacing(0);
    if (!_options.footer.isEmpty()) {
        auto* note = new detail::TextLabel(_options.footer, TextStyle::bodySmall, nullptr, bar);
        note->setWordWrap(true);
        row->addWidget(note, 1);
    } else {
        row->addStretch(1);
    }
    for (QWidget* action : std::as_const(_options.actions)) {
        row->addSpacing(kActionGap);
        row->addWidget(action);
    }
    return bar;
}

QSize AppDialog::sizeHint() const
{
    const int w = _options.width;
    QLayout* l = layout();
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    return QSize(w, std::min(h, maximumHeight()));
}

void AppDialog::fitToWindow()
{
    if (isWindow() || !window()) {
        return;
    }
    const int limit = int(std::floor(window()->height() * kMaxHeightShare));
    if (limit != maximumHeight()) {
        setMaximumHeight(limit);
        // The dialog layer places its content again on a layout request.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

void AppDialog::showEvent(QShowEvent* event)
{
    QWidget* w = isWindow() ? nullptr : window();
    if (w != _window) {
        if (_window) {
            _window->removeEventFilter(this);
        }
        _window = w;
        if (_window) {
            _window->installEventFilter(this);
        }
    }
    fitToWindow();
    if (_submit) {
        for (QWidget* w : findChildren<QWidget*>()) {
            if (isTextField(w)) {
                w->installEventFilter(this);
            }
        }
    }
    QWidget::showEvent(event);
}

bool AppDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && event->type() == QEvent::Resize) {
        fitToWindow();
    }
    // Not taken by the field, the key goes to the dialog's Return shortcut; Shift+Return and
    // the keypad's Enter still reach the field.
    if (event->type() == QEvent::ShortcutOverride && _submit && watched != _window && isTextField(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return && key->modifiers() == Qt::NoModifier) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppDialog::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceRaised);
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (_footerBar) {
        p.save();
        p.setClipPath(detail::roundedPath(frame, kRadius));
        p.fillRect(_footerBar->geometry(), c.surface);
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.border, 1));
    p.drawRoundedRect(frame, kRadius, kRadius);
}

} // namespace ostrim
