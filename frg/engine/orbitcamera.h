#pragma once

#include "frg/engine/graphnode.h"

#include <deque>
#include <QMatrix4x4>
#include <QPointF>

// Camera orbiting the origin: yaw and pitch in degrees, distance in scene
// units, plus projecting nodes to the screen and picking the nearest one.
class OrbitCamera {
public:
    static constexpr float defaultYaw = 25.0f;
    static constexpr float defaultPitch = 18.0f;
    static constexpr float defaultDistance = 10.0f;

    float yaw() const { return yawDegrees; }
    float pitch() const { return pitchDegrees; }
    float distance() const { return eyeDistance; }

    void reset();
    // Wraps into -180 .. 180.
    void setYaw(float degrees);
    // Mouse drag by (dx, dy) pixels: 0.35 degree of yaw and 0.25 of pitch a
    // pixel, pitch held within -85 .. 85.
    void drag(int dx, int dy);
    // Wheel turned by `degrees` (positive away from the user): 10 % closer
    // per 15 degrees, distance held within 0.5 .. 120.
    void zoom(int degrees);
    // Point sprites grow as the camera comes closer: 1 .. 8.
    float zoomScale() const;

    static QMatrix4x4 perspective(int width, int height);
    QMatrix4x4 viewMatrix() const;

    // Screen position of a scene point; false when behind the camera or
    // outside the depth range.
    static bool project(const QMatrix4x4& mvp, const QVector3D& point, int width, int height,
                        QPointF* screen);
    // Index of the visible node nearest to `at` within `radius` pixels; -1 when none.
    static int pick(const std::deque<GraphNode>& nodes, const QMatrix4x4& mvp, int width,
                    int height, const QPointF& at, float radius);

private:
    float yawDegrees = defaultYaw;
    float pitchDegrees = defaultPitch;
    float eyeDistance = defaultDistance;
};
