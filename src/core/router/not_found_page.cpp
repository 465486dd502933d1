/*
 * Builds the centred page for an unmatched location; its button only calls back, so the caller
 * decides where home is.
 */
#include "core/router/not_found_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrim {

QWidget* buildNotFoundPage(const RouteMatch& match, std::function<void()> goHome)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("notFoundPage"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* title = new QLabel(QStringLiteral("Page not found"), page);
    title->setAlignment(Qt::AlignCenter);
    // The path appears as the location holds it, percent-encoding included; as plain text, markup
    // in it is not rendered.
    auto* where = new QLabel(match.path, page);
    where->setTextFormat(Qt::PlainText);
    where->setAlignment(Qt::AlignCenter);
    auto* home = new QPushButton(QStringLiteral("Go home"), page);
    // Return presses it as Space does.
    home->setAutoDefault(true);
    home->setObjectName(QStringLiteral("goHome"));
    // The page is the connection's context, so the callback ends with the page. With an empty
    // goHome a click does nothing.
    QObject::connect(home, &QPushButton::clicked, page, [goHome = std::move(goHome)] {
        if (goHome) {
            goHome();
        }
    });
    layout->addWidget(title);
    layout->addWidget(where);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace ostrim
