/*
 * Stacks the title bar above one replaceable content widget and fills the background behind both.
 */
#include "app/window_frame.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/title_bar.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

WindowFrame::WindowFrame(state::Container& container, QWidget* content, QWidget* parent) : QWidget(parent)
{
    detail::repaintOnThemeChange(this);
    setObjectName(QStringLiteral("windowFrame"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _titleBar = new detail::TitleBar(container, this);
    _column->addWidget(_titleBar);
    setContent(content);
}

void WindowFrame::setContent(QWidget* content)
{
    if (content == _content) {
        return;
    }
    // The old content leaves the layout but stays a child of the frame, neither hidden nor deleted
    // here. If it was deleted elsewhere, the QPointer is null and this step is skipped.
    if (_content) {
        _column->removeWidget(_content);
    }
    _content = content;
    if (content) {
        _column->addWidget(content, 1);
        // A child added to an already visible parent stays hidden until it is shown.
        content->show();
    }
}

void WindowFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

WindowFrame* withWindowTitleBar(state::Container& container, QWidget* content)
{
    return new WindowFrame(container, content);
}

} // namespace ostrim
