/*
 * Moves one setting between QSettings, a widget and the view, picking the Qt calls by the pointer
 * type held in the variant. The widget holds the current value: load writes it, save reads it
 * back, and apply runs a callback that is handed no value. limitWidget has to run before load,
 * because a spin box clamps to the range it has at that moment, and a combo needs its items by
 * then. A load after connectChanges also runs the callback if the widget's value changes.
 */
#include "scope/controlbinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QSpinBox>

namespace {

// One lambda for each kind of widget, for std::visit.
template <typename... F> struct Overloaded : F... { using F::operator()...; };
// Lets Overloaded{...} deduce its lambda types, which C++17 does not do for an aggregate without a
// guide.
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

// Leaves the bound at 0 to 0, to which limitWidget would pin a spin box.
ControlBinding::ControlBinding(const char* key, const QVariant& fallback, Widget widget,
                               Apply apply)
    : ControlBinding(key, fallback, Bound(), widget, std::move(apply)) {}

ControlBinding::ControlBinding(const char* key, const QVariant& fallback, Bound bound,
                               Widget widget, Apply apply)
    : settingsKey(QLatin1String(key)), fallback(fallback), bound(bound), widget(widget),
      applyToView(std::move(apply)) {}

void ControlBinding::limitWidget() const {
    if (auto* const* spin = std::get_if<QSpinBox*>(&widget))
        (*spin)->setRange(int(bound.minimum), int(bound.maximum));
    else if (auto* const* doubleSpin = std::get_if<QDoubleSpinBox*>(&widget))
        (*doubleSpin)->setRange(bound.minimum, bound.maximum);
}

void ControlBinding::load(const QSettings& settings) const {
    const QVariant stored = settings.value(settingsKey, fallback);
    std::visit(Overloaded{
                   [&](QComboBox* box) {
                       // A stored 7 in a combo of 4 items selects index 3; text that is not a
                       // number converts to 0.
                       box->setCurrentIndex(qBound(0, stored.toInt(), box->count() - 1));
                   },
                   [&](QSpinBox* spin) { spin->setValue(stored.toInt()); },
                   [&](QDoubleSpinBox* spin) { spin->setValue(stored.toDouble()); },
                   [&](QCheckBox* box) { box->setChecked(stored.toBool()); },
               },
               widget);
}

void ControlBinding::save(QSettings& settings) const {
    const QVariant shown =
        std::visit(Overloaded{
                       [](QComboBox* box) { return QVariant(box->currentIndex()); },
                       [](QSpinBox* spin) { return QVariant(spin->value()); },
                       [](QDoubleSpinBox* spin) { return QVariant(spin->value()); },
                       [](QCheckBox* box) { return QVariant(box->isChecked()); },
                   },
                   widget);
    // A combo with nothing selected is stored as -1, which load raises to 0.
    settings.setValue(settingsKey, shown);
}

void ControlBinding::apply() const {
    if (applyToView)
        applyToView();
}

void ControlBinding::connectChanges(QObject* context) const {
    if (!applyToView)
        return;
    // Holds its own copy of the callback, so the connections do not depend on this binding staying
    // alive; they end with the context object or the widget.
    const auto run = [apply = applyToView] { apply(); };
    std::visit(
        Overloaded{
            [&](QComboBox* box) {
                QObject::connect(box, qOverload<int>(&QComboBox::currentIndexChanged), context,
                                 run);
            },
            [&](QSpinBox* spin) {
                QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), context, run);
            },
            [&](QDoubleSpinBox* spin) {
                QObject::connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), context,
                                 run);
            },
            [&](QCheckBox* box) { QObject::connect(box, &QCheckBox::toggled, context, run); },
        },
        widget);
}
