/*
 * Keeps a camera on a sphere around the origin and maps scene points to the screen. Mouse input
 * changes the angles and the distance, viewMatrix turns them into an eye position, and project and
 * pick work on a combined matrix that the caller supplies.
 */
#include "frg/engine/orbitcamera.h"

#include <algorithm>
#include <cmath>
#include <QtMath>
#include <QVector4D>

void OrbitCamera::reset() {
    yawDegrees = defaultYaw;
    pitchDegrees = defaultPitch;
    eyeDistance = defaultDistance;
}

void OrbitCamera::setYaw(float degrees) {
    // fmod keeps the sign and stays inside -360 .. 360, so one correction is enough: 270 becomes
    // -90.
    float a = std::fmod(degrees, 360.0f);
    if (a < -180.0f)
        a += 360.0f;
    if (a > 180.0f)
        a -= 360.0f;
    yawDegrees = a;
}

void OrbitCamera::drag(int dx, int dy) {
    yawDegrees += dx * 0.35f;
    // Stopping short of 90 degrees keeps the view direction from becoming parallel to the world's
    // up axis, where viewMatrix's cross product would vanish.
    pitchDegrees = std::clamp(pitchDegrees + dy * 0.25f, -85.0f, 85.0f);
}

void OrbitCamera::zoom(int degrees) {
    // Steps multiply: from distance 10, 15 degrees gives 9 and turning back gives 10 again.
    eyeDistance = std::clamp(eyeDistance * std::pow(0.9f, degrees / 15.0f), 0.5f, 120.0f);
}

float OrbitCamera::zoomScale() const {
    // Scale 1 from distance 10 outwards, 2 at distance 5, and 8 from 1.25 inwards.
    return std::clamp(10.0f / std::max(eyeDistance, 0.01f), 1.0f, 8.0f);
}

QMatrix4x4 OrbitCamera::perspective(int width, int height) {
    QMatrix4x4 m;
    const float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    m.perspective(45.0f, aspect, 0.05f, 200.0f);
    return m;
}

QMatrix4x4 OrbitCamera::viewMatrix() const {
    const float yawRad = qDegreesToRadians(yawDegrees);
    const float pitchRad = qDegreesToRadians(pitchDegrees);
    const QVector3D eye(std::cos(pitchRad) * eyeDistance * std::cos(yawRad),
                        std::sin(pitchRad) * eyeDistance,
                        std::cos(pitchRad) * eyeDistance * std::sin(yawRad));
    const QVector3D forward = (-eye).normalized();
    QVector3D right = QVector3D::crossProduct(forward, QVector3D(0, 1, 0));
    right = right.lengthSquared() < 1e-10f ? QVector3D(1, 0, 0) : right.normalized();
    QVector3D up = QVector3D::crossProduct(right, forward);
    up = up.lengthSquared() < 1e-10f ? QVector3D(0, 1, 0) : up.normalized();
    QMatrix4x4 view;
    view.lookAt(eye, QVector3D(0, 0, 0), up);
    return view;
}

bool OrbitCamera::project(const QMatrix4x4& mvp, const QVector3D& point, int width, int height,
                          QPointF* screen) {
    const QVector4D clip = mvp * QVector4D(point, 1.0f);
    // With w near zero or negative the point is at or behind the eye, and dividing would blow it
    // up or mirror it.
    if (clip.w() <= 1e-4f)
        return false;
    const float x = clip.x() / clip.w();
    const float y = clip.y() / clip.w();
    const float z = clip.z() / clip.w();
    if (z < -1.0f || z > 1.0f)
        return false;
    *screen = QPointF(width * (x * 0.5 + 0.5), height * (0.5 - y * 0.5));
    return true;
}

int OrbitCamera::pick(const std::deque<GraphNode>& nodes, const QMatrix4x4& mvp, int width,
                      int height, const QPointF& at, float radius) {
    int best = -1;
    // Starting from the squared radius makes it the search limit without a square root. The
    // comparison is strict, so among equally near nodes the lowest index wins.
    double bestDistance = static_cast<double>(radius) * radius;
    for (size_t i = 0; i < nodes.size(); ++i) {
        QPointF p;
        if (!project(mvp, nodes[i].position, width, height, &p))
            continue;
        const double dx = p.x() - at.x();
        const double dy = p.y() - at.y();
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}
