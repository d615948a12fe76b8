/*
 * A Qt OpenGL widget that collects stereo audio, turns the latest window into a recurrence graph
 * on request and draws it in 3D under a 2D overlay. feedAudio fills the circular collection; grab
 * checks that a whole window is there, and buildSnapshot mixes it to mono, runs it through the
 * engine, colours the nodes and uploads the vertices. Painting reads those stored results, so
 * camera moves and hovering need a repaint but no new analysis. Hiding the page frees the
 * collection and drops the graph, and showing it again starts collecting afresh.
 */
#include "frg/featurerecurrencegraphview.h"

#include "frg/engine/graphoverlay.h"
#include "frg/engine/graphpalette.h"
#include "frg/engine/snapshotframing.h"
#include "audio/core/samplerate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <QHideEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>

// Not in every GL header: Mesa draws no points with shader-set sizes unless
// this is enabled, and other drivers need point sprites for gl_PointCoord.
#ifndef GL_VERTEX_PROGRAM_POINT_SIZE
#define GL_VERTEX_PROGRAM_POINT_SIZE 0x8642
#endif
#ifndef GL_POINT_SPRITE
#define GL_POINT_SPRITE 0x8861
#endif

namespace {

// GLSL 1.20, the dialect of OpenGL 2.1: gl_PointCoord does not exist in the
// 1.10 that a source without a version line selects, and Mesa rejects it there.
const char* const pointVertexSource = R"(#version 120
attribute vec3 aPos;
attribute vec4 aCol;
attribute float aSize;
uniform mat4 uMVP;
uniform float uZoomScale;
varying vec4 vCol;
void main() {
    gl_Position = uMVP * vec4(aPos, 1.0);
    gl_PointSize = max(2.0, aSize * uZoomScale);
    vCol = aCol;
}
)";

// A round sprite whose alpha falls off as 1 - r^2 towards the rim.
const char* const pointFragmentSource = R"(#version 120
varying vec4 vCol;
void main() {
    vec2 uv = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(uv, uv);
    if (r2 > 1.0)
        discard;
    float a = 1.0 - r2;
    gl_FragColor = vec4(vCol.rgb, vCol.a * a);
}
)";

const char* const lineVertexSource = R"(#version 120
attribute vec3 aPos;
attribute vec4 aCol;
uniform mat4 uMVP;
varying vec4 vCol;
void main() {
    gl_Position = uMVP * vec4(aPos, 1.0);
    vCol = aCol;
}
)";

const char* const lineFragmentSource = R"(#version 120
varying vec4 vCol;
void main() {
    gl_FragColor = vCol;
}
)";

// A window of its own: Qt then composes this widget's frames through GL in
// this window only, and the rest of the main window is flushed as plain
// pixels. Without it every frame, and every repaint of any other widget (the
// level meter's 30 a second), has the whole main window drawn again as
// textures, which on a software GL is most of the page's cost. The window's
// ancestors get windows too; at a fractional scale their positions are
// rounded to device pixels apart from where the widgets are painted, which
// moved the other pages' pictures by a pixel, so there the view stays in the
// main window's own surface.
bool ownWindowKeepsPixels(qreal devicePixelRatio) {
    // Ratios of 1 and 2 pass; 1.25 and 1.5 do not.
    return devicePixelRatio == std::floor(devicePixelRatio);
}

// Bytes per vertex, used both as the attribute stride and for the upload sizes, so the two always
// agree with the structs.
constexpr int nodeBytes = static_cast<int>(sizeof(GraphNodeVertex));
constexpr int edgeBytes = static_cast<int>(sizeof(GraphEdgeVertex));

} // namespace

FeatureRecurrenceGraphView::FeatureRecurrenceGraphView(QWidget* parent)
    : QOpenGLWidget(parent), graphEngine(config) {
    // The format has to be set before the widget creates its context. OpenGL 2.1 predates
    // profiles, hence NoProfile.
    QSurfaceFormat surface;
    surface.setRenderableType(QSurfaceFormat::OpenGL);
    surface.setVersion(2, 1);
    surface.setProfile(QSurfaceFormat::NoProfile);
    surface.setDepthBufferSize(24);
    QOpenGLWidget::setFormat(surface);
    setMinimumSize(320, 240);
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // find nodes.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Before it is shown the widget reports a ratio of 1; the window it will
    // be in starts on the primary screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && ownWindowKeepsPixels(screen->devicePixelRatio()))
        setAttribute(Qt::WA_NativeWindow);
    // Stands in until setFormat supplies the real rate, so that the collection can be sized now.
    captureFormat.setSampleRate(SampleRate::fallback);
    captureFormat.setChannelCount(2);
    resizeCollection();
}

FeatureRecurrenceGraphView::~FeatureRecurrenceGraphView() {
    // A widget that never got a context has no GL objects to free.
    if (context() == nullptr)
        return;
    // GL objects can only be destroyed while their context is current, and at this point nothing
    // else has made it so.
    makeCurrent();
    pointProgram.removeAllShaders();
    lineProgram.removeAllShaders();
    pointVao.destroy();
    lineVao.destroy();
    pointBuffer.destroy();
    lineBuffer.destroy();
    doneCurrent();
}

QSize FeatureRecurrenceGraphView::sizeHint() const {
    return QSize(900, 650);
}

int FeatureRecurrenceGraphView::sampleRate() const {
    return SampleRate::effective(captureFormat.sampleRate());
}

bool FeatureRecurrenceGraphView::hasUsableContext() const {
    return isValid() && context() != nullptr;
}

// Resizing also empties the collection. While the page is hidden it does nothing: the settings are
// still stored, and showEvent sizes the buffer from the latest ones.
void FeatureRecurrenceGraphView::resizeCollection() {
    if (!collectionReleased)
        collection.resize(sampleRate(), windowSeconds);
}

void FeatureRecurrenceGraphView::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    // True after a hide that released the storage, so returning from a minimised window keeps the
    // audio collected so far.
    if (collectionReleased) {
        collectionReleased = false;
        resizeCollection();
    }
}

void FeatureRecurrenceGraphView::hideEvent(QHideEvent* event) {
    // A spontaneous hide (the window minimised) keeps the page as it is.
    if (!event->spontaneous()) {
        // Set so that a setFormat or setWindowSeconds call arriving while hidden does not allocate
        // the buffer again.
        collectionReleased = true;
        collection.release();
        clearGraph();
        graphEngine.configure(graphEngine.config());
    }
    QOpenGLWidget::hideEvent(event);
}

// --- collection and settings ---

void FeatureRecurrenceGraphView::feedAudio(const QVector<float>& interleavedStereo, int frames) {
    // While the page is hidden the capacity is 0 and the buffer drops this audio.
    collection.feed(interleavedStereo, frames);
}

void FeatureRecurrenceGraphView::setFormat(const QAudioFormat& format) {
    captureFormat = format;
    // The collection is fed interleaved stereo whatever the device format says, so the stored
    // format is held at two channels.
    captureFormat.setChannelCount(2);
    config.sampleRate = sampleRate();
    // Audio collected at the earlier rate is discarded, since its frames would span a different
    // time.
    resizeCollection();
}

void FeatureRecurrenceGraphView::setSource(int value) {
    // Both channels are stored unmixed, so a new source applies to audio already collected, from
    // the next snapshot on.
    source = value;
}

void FeatureRecurrenceGraphView::setWindowSeconds(double seconds) {
    // Any call restarts the collection, even with an unchanged length.
    windowSeconds = std::clamp(seconds, 1.0, 120.0);
    resizeCollection();
}

void FeatureRecurrenceGraphView::setPointsPerSecond(int value) {
    // Read by buildSnapshot, so the graph on screen keeps its spacing until the next snapshot.
    pointsPerSecond = std::clamp(value, 5, 200);
}

void FeatureRecurrenceGraphView::setK(int k) {
    // Reaches the engine with the configuration of the next snapshot; the edges on screen stay as
    // they are.
    config.k = std::clamp(k, 2, 64);
}

void FeatureRecurrenceGraphView::setColorMode(int value) {
    mode = std::clamp(value, 0, 2);
    // Colours are stored in the vertices, so a new mode rebuilds them from the existing nodes. The
    // graph itself is not computed again.
    if (graphShown)
        updateGeometry();
    update();
}

void FeatureRecurrenceGraphView::setShowLegend(bool show) {
    showLegend = show;
    update();
}

void FeatureRecurrenceGraphView::resetView() {
    camera.reset();
    update();
}

void FeatureRecurrenceGraphView::setYaw(float degrees) {
    camera.setYaw(degrees);
    update();
}

// Drops the audio and the graph but keeps the settings and the camera.
void FeatureRecurrenceGraphView::reset() {
    resizeCollection();
    clearGraph();
}

double FeatureRecurrenceGraphView::collectedSeconds() const {
    return static_cast<double>(collection.filled()) / sampleRate();
}

// --- snapshots ---

void FeatureRecurrenceGraphView::grab(bool animated, int delayMs) {
    Q_UNUSED(animated)
    Q_UNUSED(delayMs)
    if (!hasUsableContext())
        return;
    // Frames in one window, for example 10 seconds at 48000 = 480000, limited to what the buffer
    // can hold.
    const long need =
        std::min<long>(std::lround(sampleRate() * windowSeconds), collection.capacity());
    // Until a whole window has been collected the request is ignored and the previous graph stays;
    // nothing is queued for later.
    if (need < config.frameSize || collection.capacity() < 1 || collection.filled() < need)
        return;
    buildSnapshot();
}

void FeatureRecurrenceGraphView::buildSnapshot() {
    const int rate = sampleRate();
    const long need = std::lround(rate * windowSeconds);
    const int count = static_cast<int>(std::min<long>(need, collection.capacity()));
    if (count < config.frameSize || collection.capacity() <= 0)
        return;
    // The settings are gathered into one configuration just before the analysis, so all frames of
    // a snapshot share the same values.
    config.sampleRate = rate;
    config.pointsPerSecond = pointsPerSecond;
    // The history is 10 seconds longer than the window, so a 30 second window gets 40 and the last
    // frame's time lies well within it.
    config.historySeconds = static_cast<float>(windowSeconds + 10.0);
    // No complete frame means that the engine was not touched, so the graph on screen remains
    // valid.
    if (SnapshotFraming::analyse(graphEngine, config, collection.mono(count, source)) == 0)
        return;
    graphEngine.buildGraph();
    // Taken before updateGeometry, which colours the nodes with this range.
    range = GraphPalette::frequencyRange(graphEngine.nodes(), config.bands);
    // Both are indices into the previous node list and would point at unrelated nodes in the new
    // one.
    hovered = -1;
    selected = -1;
    graphShown = true;
    updateGeometry();
    update();
}

void FeatureRecurrenceGraphView::clearGraph() {
    // Makes paintGL skip the graph and paintOverlay show the waiting picture.
    graphShown = false;
    hovered = -1;
    selected = -1;
    vertices.clear();
    // The buffers are emptied only when there is a context to make current; the state above is
    // cleared in either case.
    if (hasUsableContext()) {
        makeCurrent();
        for (QOpenGLBuffer* buffer : {&pointBuffer, &lineBuffer}) {
            if (!buffer->isCreated())
                continue;
            buffer->bind();
            // Reallocating with size 0 gives up the vertex storage but keeps the buffer object, to
            // which the vertex arrays still refer.
            buffer->allocate(0);
            buffer->release();
        }
        doneCurrent();
    }
    update();
}

void FeatureRecurrenceGraphView::updateGeometry() {
    const auto& nodes = graphEngine.nodes();
    std::vector<QColor> colors;
    // One colour per node in node order, so that the vertex builder can match them by index.
    colors.reserve(nodes.size());
    for (const GraphNode& node : nodes)
        colors.push_back(GraphPalette::nodeColor(mode, node, range, config.bands, sampleRate()));
    vertices.build(nodes, graphEngine.edges(), colors);
    uploadGeometry();
}

void FeatureRecurrenceGraphView::uploadGeometry() {
    if (!hasUsableContext())
        return;
    // This runs outside paintGL, where Qt has not made the widget's context current.
    makeCurrent();
    pointVao.bind();
    pointBuffer.bind();
    // allocate replaces the whole store, so the vertex count may differ from one snapshot to the
    // next. The attribute layout set in initializeGL refers to the buffer object and needs no new
    // setup.
    pointBuffer.allocate(vertices.nodeVertices.data(), vertices.nodeVertexCount() * nodeBytes);
    pointBuffer.release();
    pointVao.release();
    lineVao.bind();
    lineBuffer.bind();
    lineBuffer.allocate(vertices.edgeVertices.data(), vertices.edgeVertexCount() * edgeBytes);
    lineBuffer.release();
    lineVao.release();
    doneCurrent();
}

// --- camera and picking ---

QMatrix4x4 FeatureRecurrenceGraphView::mvp() const {
    // The product applies right to left: the view matrix first, then the projection. Drawing and
    // picking share it, so a click is tested against the positions on screen.
    return projection * camera.viewMatrix();
}

int FeatureRecurrenceGraphView::pickAt(const QPoint& at, float radius) const {
    // Mouse positions are in logical pixels, so the widget's logical size is passed here, unlike
    // the device pixels of the viewport in paintGL.
    return OrbitCamera::pick(graphEngine.nodes(), mvp(), width(), height(), at, radius);
}

void FeatureRecurrenceGraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        lastMouse = event->pos();
    } else if (event->button() == Qt::RightButton && graphShown) {
        // The radius grows with the sprites: 18 pixels at scale 1, 36 at scale 4. A click that
        // hits no node returns -1 and so clears the selection.
        selected = pickAt(event->pos(), std::min(18.0f * std::sqrt(camera.zoomScale()), 60.0f));
        update();
    }
}

void FeatureRecurrenceGraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

void FeatureRecurrenceGraphView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging) {
        camera.drag(event->pos().x() - lastMouse.x(), event->pos().y() - lastMouse.y());
        // Each event contributes the movement since the one before; without this update earlier
        // movement would be counted again.
        lastMouse = event->pos();
        update();
        // Returning here skips picking during a drag, so the hovered node stays as it was.
        return;
    }
    if (!graphShown)
        return;
    const int node = pickAt(event->pos(), std::min(16.0f * std::sqrt(camera.zoomScale()), 55.0f));
    // Moving within reach of the same node causes no repaint.
    if (node != hovered) {
        hovered = node;
        update();
    }
}

void FeatureRecurrenceGraphView::wheelEvent(QWheelEvent* event) {
    // The wheel is the view's zoom: taken here, it does not go on to scroll
    // the panel around the view.
    event->accept();
    // Qt reports the wheel in eighths of a degree: a usual notch of 120 becomes 15 degrees, one 10
    // % step of the camera. Amounts that round to 0 are ignored.
    const int dx = qRound(event->angleDelta().x() / 8.0);
    const int dy = qRound(event->angleDelta().y() / 8.0);
    if (dx == 0 && dy == 0)
        return;
    camera.zoom(dy);
    update();
}

void FeatureRecurrenceGraphView::leaveEvent(QEvent* event) {
    // The hover tooltip disappears with the pointer, while the selected node keeps its own.
    if (hovered != -1) {
        hovered = -1;
        update();
    }
    QOpenGLWidget::leaveEvent(event);
}

// --- OpenGL ---

void FeatureRecurrenceGraphView::initializeGL() {
    // Resolves the GL entry points for the current context and must come before the first gl call.
    initializeOpenGLFunctions();
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    pointProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, pointVertexSource);
    pointProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, pointFragmentSource);
    // Attributes are looked up by name below, which works only on a linked program.
    pointProgram.link();
    lineProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, lineVertexSource);
    lineProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, lineFragmentSource);
    lineProgram.link();

    pointBuffer.create();
    lineBuffer.create();
    pointVao.create();
    lineVao.create();

    // While bound, the vertex array records the attribute setup together with the buffer bound at
    // that moment. The buffer therefore has to be bound before the attributes are described, and
    // drawGraph later needs to bind only the vertex array.
    pointVao.bind();
    pointBuffer.bind();
    // Dynamic, because every snapshot and every colour change uploads the vertices again.
    pointBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    pointBuffer.allocate(0);
    pointProgram.enableAttributeArray("aPos");
    // Position, colour and size are interleaved in one struct: offsetof finds each field and
    // nodeBytes steps to the next vertex.
    pointProgram.setAttributeBuffer("aPos", GL_FLOAT, offsetof(GraphNodeVertex, position), 3,
                                    nodeBytes);
    pointProgram.enableAttributeArray("aCol");
    pointProgram.setAttributeBuffer("aCol", GL_FLOAT, offsetof(GraphNodeVertex, color), 4,
                                    nodeBytes);
    pointProgram.enableAttributeArray("aSize");
    pointProgram.setAttributeBuffer("aSize", GL_FLOAT, offsetof(GraphNodeVertex, size), 1,
                                    nodeBytes);
    pointBuffer.release();
    pointVao.release();

    // The same setup for the lines, whose shader has no size attribute.
    lineVao.bind();
    lineBuffer.bind();
    lineBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    lineBuffer.allocate(0);
    lineProgram.enableAttributeArray("aPos");
    lineProgram.setAttributeBuffer("aPos", GL_FLOAT, offsetof(GraphEdgeVertex, position), 3,
                                   edgeBytes);
    lineProgram.enableAttributeArray("aCol");
    lineProgram.setAttributeBuffer("aCol", GL_FLOAT, offsetof(GraphEdgeVertex, color), 4,
                                   edgeBytes);
    lineBuffer.release();
    lineVao.release();
}

void FeatureRecurrenceGraphView::resizeGL(int w, int h) {
    // Depends on the aspect ratio alone, so it is kept until the next resize, while the view
    // matrix is computed for each use.
    projection = OrbitCamera::perspective(w, h);
}

void FeatureRecurrenceGraphView::paintGL() {
    // The framebuffer is in device pixels on high-DPI screens.
    const qreal ratio = devicePixelRatioF();
    // A width of 900 at ratio 1.5 gives a viewport of 1350 pixels.
    glViewport(0, 0, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (graphShown)
        drawGraph();
    // Painted last, so the text lies on top of the graph.
    paintOverlay();
}

void FeatureRecurrenceGraphView::drawGraph() {
    const QMatrix4x4 matrix = mvp();
    glDisable(GL_CULL_FACE);
    // Drawing order decides what covers what. The state is set again for each frame because the
    // overlay's QPainter changes GL state between frames.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_POINT_SPRITE);
    if (vertices.edgeVertexCount() > 0) {
        // Ordinary alpha blending, replacing the additive factors set in initializeGL, so crossing
        // lines do not add up to white.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        lineProgram.bind();
        lineProgram.setUniformValue("uMVP", matrix);
        lineVao.bind();
        glDrawArrays(GL_LINES, 0, vertices.edgeVertexCount());
        lineVao.release();
        lineProgram.release();
    }
    // Points after lines and without depth test, so they cover the lines.
    if (vertices.nodeVertexCount() > 0) {
        glEnable(GL_POINT_SPRITE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        pointProgram.bind();
        pointProgram.setUniformValue("uMVP", matrix);
        // Multiplies the stored size in the vertex shader: size 3 at camera distance 5 has scale 2
        // and covers 6 pixels. Zooming thus needs no new upload.
        pointProgram.setUniformValue("uZoomScale", camera.zoomScale());
        pointVao.bind();
        glDrawArrays(GL_POINTS, 0, vertices.nodeVertexCount());
        pointVao.release();
        pointProgram.release();
    }
    // Leaves blending and sprites off and sets the factors for premultiplied alpha before the
    // QPainter takes over the context.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_POINT_SPRITE);
}

void FeatureRecurrenceGraphView::paintOverlay() {
    // Opened after the raw GL calls, since the painter sets GL state of its own. It ends when it
    // goes out of scope, on the early return as well.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!graphShown) {
        GraphOverlay::paintWaiting(painter, width(), height());
        return;
    }
    if (showLegend) {
        // The legend is given the resolved limits and not the raw range measured from the nodes.
        const auto resolved = GraphPalette::effectiveRange(range, config.bands, sampleRate());
        GraphOverlay::paintLegend(painter, width(), height(), resolved.first, resolved.second);
    }
    const int count = static_cast<int>(graphEngine.nodes().size());
    // The selected node comes second, so its tooltip covers the hovered one where they overlap.
    for (const int node : {hovered, selected}) {
        // Skips -1, meaning no node, and any index beyond the current node list.
        if (node < 0 || node >= count)
            continue;
        const QString text = GraphOverlay::tooltipText(
            node, graphEngine.nodes()[static_cast<size_t>(node)], config.bands, sampleRate());
        // The last argument marks the selection, so a hovered node that is also selected is drawn
        // in the selected form both times.
        GraphOverlay::paintTooltip(painter, height(), text, node == selected);
    }
}
