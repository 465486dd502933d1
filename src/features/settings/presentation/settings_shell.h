#pragma once

#include <functional>
#include <map>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/settings/settings_model.h"

class QAction;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace ostrim {

class SettingsGroup;
class SettingRow;

namespace detail {
class RovingFocus;
}

// The full-window settings page: sections in a navigation column with a search field
// that filters rows across every section, and the chosen section's rows beside it. Each
// opening builds a new one, so it always starts on My Account with nothing searched. The
// section list is one stop of the Tab chain: Up and Down (Home, End) move between its
// entries, Space or Return opens the focused one.
class SettingsShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapseBelow = 760;

    explicit SettingsShell(state::Container& container, QWidget* parent = nullptr);

    SettingsSection selectedSection() const { return _selected; }
    SettingsSection effectiveSection() const { return _effective; }
    const QString& query() const { return _query; }
    QLineEdit* searchField() const { return _search; }
    bool isCollapsed() const { return _collapsed; }
    // The sections the navigation lists now, in order.
    QList<SettingsSection> listedSections() const { return _listed; }
    int matchCountOf(SettingsSection section) const;
    QWidget* content() const { return _content; }
    QWidget* navigation() const { return _nav; }

    void setQuery(const QString& query);
    void selectSection(SettingsSection section);
    // What closing does; by default the router's closeSettings.
    void setOnClose(std::function<void()> onClose) { _onClose = std::move(onClose); }
    void close();

    QCoro::Task<> logOut();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();
    void rebuildNav();
    void rebuildContent();
    QWidget* buildRow(const SettingSpec& spec);

    state::Container& _container;
    SettingsSection _selected = SettingsSection::account;
    SettingsSection _effective = SettingsSection::account;
    QString _query;
    std::map<SettingsSection, SectionSpec> _specs;
    QList<SettingsSection> _listed;
    bool _collapsed = false;
    std::function<void()> _onClose;

    QWidget* _nav;
    QWidget* _navHeaderTitle;
    QWidget* _searchBox;
    QLineEdit* _search;
    QAction* _searchIcon = nullptr;
    QVBoxLayout* _navList;
    QScrollArea* _navScroll;
    detail::RovingFocus* _navFocus;
    QWidget* _navItems = nullptr;
    QWidget* _footer = nullptr;
    QVBoxLayout* _navColumn;
    QVBoxLayout* _contentHost;
    QWidget* _content = nullptr;
};

} // namespace ostrim
