#pragma once

#include <functional>
#include <QString>
#include <QVariant>
#include <variant>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QObject;
class QSettings;
class QSpinBox;

// One row of the visualization panel's control table: a settings key, the
// value a new user gets, the bound of a spin box, the widget that shows it and
// what a change does to the view. A stored number is clamped to the spin box's
// bound, a stored combo index to the combo's items. Combos are stored as their
// index, spin boxes as their value, check boxes as a bool.
class ControlBinding {
public:
    using Widget = std::variant<QComboBox*, QSpinBox*, QDoubleSpinBox*, QCheckBox*>;
    // Reads the widget and hands its value to the view; may be empty where
    // the panel reads the widget when it needs it.
    using Apply = std::function<void()>;
    struct Bound {
        double minimum = 0;
        double maximum = 0;
    };

    // A combo or a check box, bounded by what it offers.
    ControlBinding(const char* key, const QVariant& fallback, Widget widget, Apply apply);
    // A spin box of the given bound.
    ControlBinding(const char* key, const QVariant& fallback, Bound bound, Widget widget,
                   Apply apply);

    // Gives a spin box its range; nothing for the other widgets.
    void limitWidget() const;
    // Shows the stored value, or the default, within the widget's bounds.
    void load(const QSettings& settings) const;
    void save(QSettings& settings) const;
    void apply() const;
    // Applies every later change of the widget, by the user or the program.
    void connectChanges(QObject* context) const;

private:
    QString settingsKey;
    QVariant fallback;
    Bound bound;
    Widget widget;
    Apply applyToView;
};
