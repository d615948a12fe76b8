#pragma once

#include "frg/engine/engineconfig.h"
#include "frg/engine/featurerecurrencegraphengine.h"
#include "frg/engine/graphgeometry.h"
#include "frg/engine/orbitcamera.h"
#include "frg/engine/stereocollectionbuffer.h"

#include <QAudioFormat>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QPoint>
#include <QVector>
#include <utility>

// The 3-D recurrence graph: collects the captured audio, turns snapshots of
// it into a k-NN graph of feature vectors and draws that graph as glowing
// points and faint lines under an orbiting camera.
class FeatureRecurrenceGraphView : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT

public:
    explicit FeatureRecurrenceGraphView(QWidget* parent = nullptr);
    ~FeatureRecurrenceGraphView() override;
    QSize sizeHint() const override;

    void setFormat(const QAudioFormat& format);
    // 0 Left, 1 Right, 2 Mid, 3 Side.
    void setSource(int source);
    void setWindowSeconds(double seconds);
    void setPointsPerSecond(int pointsPerSecond);
    void setK(int k);
    void setColorMode(int mode);
    void setShowLegend(bool show);
    void resetView();
    void setYaw(float degrees);
    // Empties the collection buffer and discards the graph.
    void reset();

    bool isBufferFull() const { return collection.isFull(); }
    // Frames the collection holds room for; 0 while the hidden page has freed it.
    int collectionCapacity() const { return collection.capacity(); }
    double collectedSeconds() const;
    bool hasGraph() const { return graphShown; }
    float yaw() const { return camera.yaw(); }
    float pitch() const { return camera.pitch(); }
    float distance() const { return camera.distance(); }
    float zoomScale() const { return camera.zoomScale(); }
    int colorMode() const { return mode; }
    int hoveredNode() const { return hovered; }
    int selectedNode() const { return selected; }
    std::pair<float, float> frequencyRange() const { return range; }
    const FeatureRecurrenceGraphEngine& engine() const { return graphEngine; }
    const GraphGeometry& geometry() const { return vertices; }
    // Model-view-projection of the current camera and widget size.
    QMatrix4x4 mvp() const;
    // Rebuilds both vertex arrays for all nodes and uploads them when a
    // context exists.
    void updateGeometry();

public slots:
    void feedAudio(const QVector<float>& interleavedStereo, int frames);
    // Takes a snapshot of the collected window; only false and 0 are used.
    void grab(bool animated, int delayMs);
    void clearGraph();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    int sampleRate() const;
    bool hasUsableContext() const;
    void resizeCollection();
    void buildSnapshot();
    void uploadGeometry();
    void drawGraph();
    void paintOverlay();
    int pickAt(const QPoint& at, float radius) const;

    QAudioFormat captureFormat;
    StereoCollectionBuffer collection;
    // While the page is hidden it gets no audio: the window of audio and the
    // last graph are freed, and the window is allocated again when shown.
    bool collectionReleased = false;
    int source = 2;
    double windowSeconds = 10.0;
    int pointsPerSecond = 60;

    EngineConfig config;
    FeatureRecurrenceGraphEngine graphEngine;
    GraphGeometry vertices;
    std::pair<float, float> range{0.0f, 0.0f};
    int mode = 0;

    OrbitCamera camera;
    bool dragging = false;
    QPoint lastMouse;
    QMatrix4x4 projection;
    int hovered = -1;
    int selected = -1;
    bool showLegend = true;
    bool graphShown = false;

    QOpenGLShaderProgram pointProgram;
    QOpenGLShaderProgram lineProgram;
    QOpenGLVertexArrayObject pointVao;
    QOpenGLVertexArrayObject lineVao;
    QOpenGLBuffer pointBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer lineBuffer{QOpenGLBuffer::VertexBuffer};
};
