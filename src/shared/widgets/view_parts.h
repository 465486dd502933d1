#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/rounded_box.h"
#include "shared/widgets/pressable.h"

class QVariantAnimation;

namespace ostrim::detail {

// A text field with its label above it and, when set, an error line below it.
class LabelledField : public QWidget {
    Q_OBJECT
public:
    LabelledField(const QString& label, const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* field() const { return _field; }
    QString text() const { return _field->text(); }
    // A glyph inside the field, before the text.
    void setLeadingGlyph(const QString& glyph, int size = 16);
    // Shown under the field in the danger colour; empty hides it.
    void setError(const QString& error);
    QString error() const;

private:
    QLineEdit* _field;
    TextLabel* _error;
};

// A filled button with a glyph before its label; while busy a spinner stands in for the
// glyph and presses do nothing.
class GlyphButton : public Pressable {
    Q_OBJECT
public:
    GlyphButton(const QString& glyph, const QString& label, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return _label; }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QString _label;
    bool _busy = false;
    ProgressSpinner* _spinner;
};

// Closes the dialog that holds `inside`, if it is still open.
void closeDialogOf(const QWidget* inside);


} // namespace ostrim::detail
