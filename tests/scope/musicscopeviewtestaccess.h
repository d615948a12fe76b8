/*
 * Passes calls and member reads straight through to one MusicScopeView, keeping no state besides
 * the reference to it. A test wraps a live panel, sets its controls through the returned pointers,
 * pushes sample blocks in with feed(), steps the panel with tick() and then looks at the views and
 * flags. Members are reached by name, so renaming one in the panel breaks the build here.
 */
#pragma once

#include "audio/audiocapture.h"
#include "frg/featurerecurrencegraphview.h"
#include "scope/lissajousview.h"
#include "scope/loudnesshistogramview.h"
#include "scope/musicscopeview.h"
#include "scope/oscilloscope.h"
#include "scope/spectrumanalyzer.h"
#include "scope/stereolevelmeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

// The panel tests' view into MusicScopeView: its controls, views and capture
// state, and its block handler and tick, so that a test delivers the blocks
// and steps the panel at its own pace.
class MusicScopeViewTestAccess {
public:
    // The panel is not owned and must outlive this object.
    explicit MusicScopeViewTestAccess(MusicScopeView& view) : v(view) {}

    // Runs the panel's block handler directly, before feed() returns. A frame is one left and one
    // right value, so 480 frames take 960 floats.
    void feed(const QVector<float>& interleavedStereo, int frames) {
        v.onCaptureBlock(interleavedStereo, frames);
    }
    // One call is one step, so a test decides how many blocks arrive between two ticks.
    void tick() { v.onUiTick(); }

    bool captureRunning() const { return v.captureRunning; }
    bool packetsStale() const { return v.packetsStale; }
    bool snapshotClockValid() const { return v.snapshotClock.isValid(); }
    int currentPage() const { return v.currentPage(); }
    AudioCapture* capture() const { return v.capture; }

    // The getters are const but return plain pointers, so a test can change a control as well as
    // read it. The widgets still belong to the panel.
    QComboBox* modeCombo() const { return v.modeCombo; }
    QStackedWidget* stack() const { return v.stack; }
    QLabel* statusLabel() const { return v.statusLabel; }
    QPushButton* reconnectButton() const { return v.reconnectButton; }
    StereoLevelMeter* levelMeter() const { return v.levelMeter; }

    Oscilloscope* oscilloscope() const { return v.oscilloscope; }
    QComboBox* scopeInput() const { return v.scopeInput; }
    QComboBox* scopeTrace() const { return v.scopeTrace; }
    QDoubleSpinBox* scopeWindow() const { return v.scopeWindow; }
    QDoubleSpinBox* scopeGain() const { return v.scopeGain; }

    SpectrumAnalyzer* spectrum() const { return v.spectrum; }
    QComboBox* fftCombo() const { return v.fftCombo; }
    QComboBox* spectrumInput() const { return v.spectrumInput; }
    QComboBox* scaleCombo() const { return v.scaleCombo; }
    QComboBox* rangeCombo() const { return v.rangeCombo; }
    QComboBox* paletteCombo() const { return v.paletteCombo; }
    QCheckBox* peakBox() const { return v.peakBox; }
    QDoubleSpinBox* smoothingSpin() const { return v.smoothingSpin; }
    QSpinBox* historySpin() const { return v.historySpin; }

    LissajousView* lissajous() const { return v.lissajous; }
    QComboBox* xCombo() const { return v.xCombo; }
    QComboBox* yCombo() const { return v.yCombo; }
    QComboBox* lissajousColor() const { return v.lissajousColor; }
    QComboBox* pointsCombo() const { return v.pointsCombo; }
    QComboBox* fpsCombo() const { return v.fpsCombo; }
    QDoubleSpinBox* gainXSpin() const { return v.gainXSpin; }
    QDoubleSpinBox* gainYSpin() const { return v.gainYSpin; }
    QDoubleSpinBox* trailSpin() const { return v.trailSpin; }
    QDoubleSpinBox* haloSpin() const { return v.haloSpin; }
    QCheckBox* gridBox() const { return v.gridBox; }
    QCheckBox* glowBox() const { return v.glowBox; }
    QCheckBox* smoothBox() const { return v.smoothBox; }

    LoudnessHistogramView* loudness() const { return v.loudness; }
    QComboBox* binCombo() const { return v.binCombo; }
    QDoubleSpinBox* decaySpin() const { return v.decaySpin; }
    QCheckBox* percentilesBox() const { return v.percentilesBox; }

    // The graph view, made now if its page has not been shown yet.
    FeatureRecurrenceGraphView* graph() const {
        // Runs on each call, so makeGraph() has to leave a graph that already exists in place. The
        // method can be const because the change is made to the referenced panel, not to this
        // object.
        v.makeGraph();
        return v.graph;
    }
    // Ask this before graph(), which would create the view and so change the answer.
    bool graphMade() const { return v.graph != nullptr; }
    // Unlike graph(), this getter and those after it return the panel's pointer as it stands and
    // create nothing.
    QComboBox* graphInput() const { return v.graphInput; }
    QSpinBox* windowSpin() const { return v.windowSpin; }
    QSpinBox* densitySpin() const { return v.densitySpin; }
    QSpinBox* knnSpin() const { return v.knnSpin; }
    QSpinBox* updateSpin() const { return v.updateSpin; }
    QComboBox* graphColor() const { return v.graphColor; }
    QCheckBox* autoGrabBox() const { return v.autoGrabBox; }
    QCheckBox* rotateBox() const { return v.rotateBox; }
    QCheckBox* legendBox() const { return v.legendBox; }
    QPushButton* grabButton() const { return v.grabButton; }
    QPushButton* resetViewButton() const { return v.resetViewButton; }
    QLabel* snapshotStatus() const { return v.snapshotStatus; }

private:
    MusicScopeView& v;
};
