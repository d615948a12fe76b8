#pragma once

#include "scope/controlbinding.h"

#include <functional>
#include <memory>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QVector>
#include <QWidget>
#include <vector>

class AudioCapture;
class FeatureRecurrenceGraphView;
class LissajousView;
class LoopbackPlatform;
class LoudnessHistogramView;
class Oscilloscope;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SpectrumAnalyzer;
class StereoLevelMeter;

// The "Visualizations" tab: owns the loopback capture and runs it exactly while
// the player plays and the panel is visible, shows one view at a time and
// hands every captured block to that view and to the level meter. It defines
// every view control with its range and settings key.
class MusicScopeView : public QWidget {
public:
    // Captures the system's output mix.
    explicit MusicScopeView(QWidget* parent = nullptr);
    // Captures through the given platform layer (tests use a scripted one).
    explicit MusicScopeView(std::unique_ptr<LoopbackPlatform> platform, QWidget* parent = nullptr);
    ~MusicScopeView() override;

    void setPlaybackActive(bool active);
    void setCurrentView(int index);
    int currentView() const;
    int viewCount() const;
    void setAutoCycleActive(bool active);
    int minimumDwellSeconds() const;
    void resetViews();
    void saveSettings() const;

    int heightForWidth(int width) const override;

    // Called at the end of every view selection (the main window re-arms AUTO).
    std::function<void()> viewChangedCallback;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class MusicScopeViewTestAccess;

    QWidget* buildScopePage();
    QWidget* buildSpectrumPage();
    QWidget* buildLissajousPage();
    QWidget* buildLoudnessPage();
    QWidget* buildGraphPage();
    // Makes the recurrence graph view on the first show of its page (or when
    // a test asks for it): an OpenGL view loads the GL driver into the
    // process, which a panel that never shows the graph does without.
    void makeGraph();
    // Hands the new graph view what the control table has given the others.
    void configureGraph();
    // Fills the control table once every page is built, and bounds its spin boxes.
    void bindControls();
    void loadSettings();
    void connectControls();

    void updateCapture();
    void stopCapture();
    void updateViewActivity();
    void resetAllViews();
    void restartSnapshotCollection();
    void selectView(int index);
    void reconnect();
    void onCaptureFormat(const QAudioFormat& fmtStereo);
    void onCaptureBlock(const QVector<float>& interleavedStereo, int frames);
    void onCaptureError(const QString& message);
    void onUiTick();
    void runRecurrenceTick();
    void takeSnapshot();
    bool canSnapshot() const;
    void showOutputMixStatus();
    // The tooltips that name the capture service, for the one in use.
    void nameCaptureService();
    int currentPage() const;
    static int pageForView(int index);

    AudioCapture* capture = nullptr;
    QTimer* uiTimer = nullptr;
    QElapsedTimer packetClock;
    QElapsedTimer snapshotClock;
    QAudioFormat format;
    bool playbackActive = false;
    bool captureRunning = false;
    bool packetsStale = false;
    bool autoCycleActive = false;

    QComboBox* modeCombo = nullptr;
    QStackedWidget* stack = nullptr;
    StereoLevelMeter* levelMeter = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* reconnectButton = nullptr;

    Oscilloscope* oscilloscope = nullptr;
    QComboBox* scopeInput = nullptr;
    QComboBox* scopeTrace = nullptr;
    QDoubleSpinBox* scopeWindow = nullptr;
    QDoubleSpinBox* scopeGain = nullptr;

    SpectrumAnalyzer* spectrum = nullptr;
    QComboBox* fftCombo = nullptr;
    QComboBox* spectrumInput = nullptr;
    QComboBox* scaleCombo = nullptr;
    QComboBox* rangeCombo = nullptr;
    QComboBox* paletteCombo = nullptr;
    QCheckBox* peakBox = nullptr;
    QDoubleSpinBox* smoothingSpin = nullptr;
    QSpinBox* historySpin = nullptr;

    LissajousView* lissajous = nullptr;
    QComboBox* xCombo = nullptr;
    QComboBox* yCombo = nullptr;
    QComboBox* lissajousColor = nullptr;
    QComboBox* pointsCombo = nullptr;
    QComboBox* fpsCombo = nullptr;
    QDoubleSpinBox* gainXSpin = nullptr;
    QDoubleSpinBox* gainYSpin = nullptr;
    QDoubleSpinBox* trailSpin = nullptr;
    QDoubleSpinBox* haloSpin = nullptr;
    QCheckBox* gridBox = nullptr;
    QCheckBox* glowBox = nullptr;
    QCheckBox* smoothBox = nullptr;

    LoudnessHistogramView* loudness = nullptr;
    QComboBox* binCombo = nullptr;
    QDoubleSpinBox* decaySpin = nullptr;
    QCheckBox* percentilesBox = nullptr;
    QPushButton* loudnessResetButton = nullptr;

    // Null until the graph page is first shown.
    FeatureRecurrenceGraphView* graph = nullptr;
    QVBoxLayout* graphPageLayout = nullptr;
    QComboBox* graphInput = nullptr;
    QSpinBox* windowSpin = nullptr;
    QSpinBox* densitySpin = nullptr;
    QSpinBox* knnSpin = nullptr;
    QSpinBox* updateSpin = nullptr;
    QComboBox* graphColor = nullptr;
    QCheckBox* autoGrabBox = nullptr;
    QCheckBox* rotateBox = nullptr;
    QCheckBox* legendBox = nullptr;
    QPushButton* grabButton = nullptr;
    QPushButton* resetViewButton = nullptr;
    QLabel* snapshotStatus = nullptr;

    // Every stored control of the panel, in the order they are saved.
    std::vector<ControlBinding> controls;
};
