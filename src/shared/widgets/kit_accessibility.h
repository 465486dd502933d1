#pragma once

#include <QString>

class QAction;
class QAccessibleInterface;
class QObject;
class QWidget;

namespace ostrim {

// Gives a kit control that shows no label of its own (a switch, a slider, a stepper, a
// segmented control) the label of the row or field it stands in, so a screen reader
// announces what it is for. A control that shows its own text keeps it as its name: a
// select still announces the option it shows and takes the label as its description.
void setControlLabel(QWidget* control, const QString& label);

// Announces a widget that stands for one row of a list (a channel, a member) as a list
// item, named by its accessible name. Call it before the widget is shown.
void markAsListRow(QWidget* row);

// A field's icon that only decorates (a search glyph) is drawn by the toolkit as a button;
// this announces it as a picture, so a screen reader does not offer a button without a
// name. Call it right after the action is added to its field.
void markDecorative(QAction* glyph);

namespace detail {

// Lets the painted controls report their value and range (what the toolkit cannot know for
// a slider mapped to another range, or a stepper drawn by hand). Installed by the controls
// that need it when the first one is built; calling it again does nothing.
void installKitAccessibility();

// Installs a factory of accessibility interfaces once, however often it is asked for.
void installAccessibleFactory(QAccessibleInterface* (*factory)(const QString& key, QObject* object));

} // namespace detail

} // namespace ostrim
