#pragma once
#include "frg/featurerecurrencegraphview.h"
#include "frg/engine/orbitcamera.h"

#include <QApplication>
#include <QMouseEvent>

// Picks the graph's middle node with the right button, as a user does, so
// that its tooltip is drawn on every frame. Nothing happens without a graph
// or when the node lies outside the view.
inline void selectMiddleNode(FeatureRecurrenceGraphView& view) {
    if (!view.hasGraph())
        return;
    const auto& node = view.engine().nodes()[view.engine().nodes().size() / 2];
    QPointF at;
    if (!OrbitCamera::project(view.mvp(), node.position, view.width(), view.height(), &at))
        return;
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at.toPoint()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}
