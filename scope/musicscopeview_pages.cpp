/*
 * Builds an audio visualization panel in a fixed sequence: the page builders create the widgets,
 * bindControls puts pointers to them into one table, loadSettings fills the widgets from QSettings
 * and pushes their values into the views, and connectControls then wires up later changes. Each
 * table row joins a settings key, a default and a widget, in most cases with a lambda that reads
 * the widget and calls its view, so loading, changing and saving share one description. The
 * recurrence graph view stands apart: it is made when its page is first shown, and configureGraph
 * then replays the values that its rows could not deliver earlier.
 */
#include "scope/musicscopeview.h"

#include "audio/audiocapture.h"
#include "frg/featurerecurrencegraphview.h"
#include "scope/capturetexts.h"
#include "scope/controlgrid.h"
#include "scope/lissajousview.h"
#include "scope/loudnesshistogramview.h"
#include "scope/oscilloscope.h"
#include "scope/spectrumanalyzer.h"
#include "scope/stereolevelmeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The panel's pages and controls: the views with the controls beside them,
// the table that binds every control to its view and settings key, and the
// loading and saving of those settings. The running code is in
// musicscopeview.cpp.

namespace {

// Sizes itself by the page on screen only, so a tall hidden page never
// stretches the scroll area.
class VisualizationStack : public QStackedWidget {
public:
    explicit VisualizationStack(QWidget* parent) : QStackedWidget(parent) {
        // The size hints below depend on the current page, so a page change has to tell the parent
        // layout to ask again; otherwise it could go on using the hints of the page just left.
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override {
        // The preferred size never falls below the minimum in either direction, because expandedTo
        // takes the larger value of each dimension. A page that prefers 300 x 90 with a minimum of
        // 340 x 80 yields 340 x 90. With no page at all the stack asks for nothing.
        const QWidget* page = currentWidget();
        if (!page)
            return {0, 0};
        return page->sizeHint().expandedTo(minimumPageSize(page));
    }

    QSize minimumSizeHint() const override {
        const QWidget* page = currentWidget();
        return page ? minimumPageSize(page) : QSize(0, 0);
    }

    bool hasHeightForWidth() const override {
        // The answer can change with the page: one page may wrap its contents at narrow widths
        // while another has a height independent of width.
        const QWidget* page = currentWidget();
        return page && page->hasHeightForWidth();
    }

    // The least height the page needs at that width: the views take what
    // the panel has beyond it.
    int heightForWidth(int width) const override {
        const QWidget* page = currentWidget();
        if (!page)
            return 0;
        // The page's minimum height is a floor under its answer for this width. With a minimum of
        // 200, a page needing 260 gives 260 and a page needing 150 gives 200.
        const int minimum = minimumPageSize(page).height();
        return page->hasHeightForWidth() ? qMax(minimum, page->heightForWidth(width)) : minimum;
    }

private:
    // A page's minimum has two sources: the hint computed from its layout and a size set
    // explicitly with setMinimumSize. Both must hold, so the larger of each dimension counts.
    static QSize minimumPageSize(const QWidget* page) {
        return page->minimumSizeHint().expandedTo(page->minimumSize());
    }
};

// A page of the stack. Where its height depends on its width (a word-wrapped
// label), the least height it needs at that width: the stack's layout asks
// the pages themselves, and the preferred heights of the views would make the
// page taller than the panel on common screens. Hidden, it asks for no room:
// the stack's layout takes every page's minimum for its height-for-width, and
// a page not on screen keeps the control rows of the last width it had.
class VisualizationPage : public QWidget {
public:
    explicit VisualizationPage(QWidget* parent) : QWidget(parent) {}

    // Called on every show of the page, before it is painted.
    std::function<void()> shown;

    QSize minimumSizeHint() const override {
        // isHidden is true for a page that was itself hidden, as the stack does with a page it
        // leaves. It is not true for the current page merely because the whole panel is invisible,
        // so that page still reports its real minimum before the panel appears.
        return isHidden() ? QSize(0, 0) : QWidget::minimumSizeHint();
    }

    int heightForWidth(int width) const override {
        // Asks the layout for minimumHeightForWidth, where QWidget's own version would return the
        // preferred height. The fallback yields -1, Qt's value for no dependence on width; the
        // stack does not run into it, since it checks hasHeightForWidth first.
        return layout() && layout()->hasHeightForWidth() ? layout()->minimumHeightForWidth(width)
                                                         : QWidget::heightForWidth(width);
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The base class handles the event before the callback runs. Calling an empty
        // std::function throws, hence the check: only the graph page sets one. A page can be shown
        // many times, so the callback has to tolerate repeated calls.
        QWidget::showEvent(event);
        if (shown)
            shown();
    }
};

// Most rows of the control table pass the item's position to the view, so the order of the items
// is part of the contract with that view. Inserting an entry in the middle shifts the meaning of
// every later index.
QComboBox* combo(const QStringList& items, const QString& toolTip, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    if (!toolTip.isEmpty())
        box->setToolTip(toolTip);
    return box;
}

// A combo whose items carry the number the view receives.
template <typename T>
QComboBox* dataCombo(const QList<T>& values, const std::function<QString(T)>& label,
                     const QString& toolTip, QWidget* parent) {
    // Callers name T explicitly because it cannot be deduced from a braced list and a lambda. The
    // label is only for display: the view gets the number kept as item data, whatever the text
    // says or however it is translated.
    auto* box = new QComboBox(parent);
    for (T value : values)
        box->addItem(label(value), QVariant::fromValue(value));
    if (!toolTip.isEmpty())
        box->setToolTip(toolTip);
    return box;
}

// Spin boxes get their range from the control table.
QDoubleSpinBox* doubleSpin(int decimals, double step, const QString& toolTip, QWidget* parent) {
    auto* spin = new QDoubleSpinBox(parent);
    // A QDoubleSpinBox rounds its value and range to this number of decimals, so it must be fine
    // enough for the defaults and bounds in the control table. A default of 0.985, for instance,
    // needs three.
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
    if (!toolTip.isEmpty())
        spin->setToolTip(toolTip);
    return spin;
}

QSpinBox* intSpin(int step, const QString& suffix, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setSingleStep(step);
    // The suffix is display text only; value() still returns the bare number that the bindings
    // pass on.
    spin->setSuffix(suffix);
    return spin;
}

QCheckBox* checkBox(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    if (!toolTip.isEmpty())
        box->setToolTip(toolTip);
    return box;
}

// The bound of a spin box in the control table.
ControlBinding::Bound within(double minimum, double maximum) {
    return {minimum, maximum};
}

VisualizationPage* page(QWidget* parent, QVBoxLayout*& layout) {
    auto* widget = new VisualizationPage(parent);
    // The layout is handed back through the reference so that each builder can go on filling it.
    // It is created on the page, which therefore owns it, and it adds no margins because the
    // panel's own layout already has some.
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page's minimum is its minimumSizeHint, not a size the layout fixes.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    return widget;
}

} // namespace

MusicScopeView::MusicScopeView(QWidget* parent)
    : MusicScopeView(createSystemLoopbackPlatform(), parent) {}

// The order of the steps matters. The pages must exist before bindControls copies their widget
// pointers, and the capture, timer and status widgets are made before loadSettings, because
// applying the loaded rows already runs panel methods such as selectView. Changes are connected
// last, so filling the widgets does not trigger the handlers as well.
MusicScopeView::MusicScopeView(std::unique_ptr<LoopbackPlatform> platform, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    // There are seven entries here but only five pages in the stack, so an index of this combo
    // cannot be used directly as a page index; pageForView does the translation.
    modeCombo = combo(
        {tr("Oscilloscope"), tr("Spectrum + Waterfall"), tr("Spectrum only"), tr("Waterfall only"),
         tr("Lissajous (X/Y)"), tr("Loudness histogram"), tr("Recurrence graph 3D")},
        QString(), this);
    layout->addWidget(modeCombo);

    stack = new VisualizationStack(this);
    // The order of these calls fixes the page numbers: scope 0, spectrum 1, Lissajous 2, loudness
    // 3, graph 4. Code that picks a page by number depends on it.
    stack->addWidget(buildScopePage());
    stack->addWidget(buildSpectrumPage());
    stack->addWidget(buildLissajousPage());
    stack->addWidget(buildLoudnessPage());
    stack->addWidget(buildGraphPage());
    layout->addWidget(stack, 1);

    levelMeter = new StereoLevelMeter(this);
    levelMeter->setMinimumHeight(78);
    // The fixed vertical policy leaves spare height to the stack, which is added with stretch 1.
    levelMeter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    levelMeter->setToolTip(tr("Digital RMS and sample peak in dBFS. Peak marker holds for one "
                              "second; not a true-peak or calibrated analog VU measurement."));
    layout->addWidget(levelMeter);

    auto* statusRow = new QHBoxLayout;
    statusLabel = new QLabel(this);
    // By default a QLabel guesses whether its text is rich text. Plain text shows a message
    // literally, even when it contains characters such as angle brackets.
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setWordWrap(true);
    statusRow->addWidget(statusLabel, 1);
    reconnectButton = new QPushButton(tr("Reconnect"), this);
    reconnectButton->setToolTip(tr("Restart capture of the current default output device (for "
                                   "example after changing headphones)."));
    reconnectButton->setEnabled(false);
    statusRow->addWidget(reconnectButton);
    layout->addLayout(statusRow);

    // The platform layer moves into the capture object, so the parameter is empty from here on and
    // the service name has to come from capture. As a child of the panel, the capture object is
    // deleted with it.
    capture = new AudioCapture(std::move(platform), this);
    statusLabel->setText(CaptureTexts::ready(capture->serviceName()));
    nameCaptureService();
    uiTimer = new QTimer(this);
    // 33 ms gives about 30 ticks per second. The timer is only prepared here, not started.
    uiTimer->setInterval(33);
    connect(uiTimer, &QTimer::timeout, this, [this] { onUiTick(); });

    bindControls();
    loadSettings();
    connectControls();
    // The capture signals are connected only after the settings are in place, so no block reaches
    // a half-configured panel through them. Passing the panel as context ends the connections when
    // it is destroyed and makes Qt queue an emission from another thread into the panel's own.
    connect(capture, &AudioCapture::formatChanged, this,
            [this](const QAudioFormat& f) { onCaptureFormat(f); });
    connect(capture, &AudioCapture::audioFrame, this,
            [this](const QVector<float>& block, int frames) { onCaptureBlock(block, frames); });
    connect(capture, &AudioCapture::deviceError, this,
            [this](const QString& message) { onCaptureError(message); });
    connect(reconnectButton, &QPushButton::clicked, this, [this] { reconnect(); });
    reconnectButton->setEnabled(false);
    // Loading the graph controls and selecting the stored view restart the
    // collection; nothing has been collected yet, so say what starts it.
    snapshotStatus->setText(tr("Play music to collect audio"));
}

QWidget* MusicScopeView::buildScopePage() {
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(this, layout);
    auto* row = new QHBoxLayout;
    scopeInput =
        combo({tr("Stereo"), tr("Left"), tr("Right"), tr("Mid (L+R)/2"), tr("Side (L-R)/2")},
              tr("Select the oscilloscope input. The level meters always show L/R."), widget);
    scopeTrace = combo({tr("Envelope"), tr("Line"), tr("Both")},
                       tr("Envelope preserves sample extrema within each pixel; Line draws the "
                          "waveform."),
                       widget);
    // The step of 10 suits the wide range: one step from the default of 100.0 ms leads to 110.0
    // ms, while the one decimal still allows finer typed values.
    scopeWindow = doubleSpin(1, 10, tr("Total time displayed across the oscilloscope."), widget);
    scopeWindow->setSuffix(tr(" ms"));
    scopeGain = doubleSpin(
        1, 0.5, tr("Display gain only; does not change the listening volume or meters."), widget);
    scopeGain->setPrefix(tr("x"));
    // Only the two combos have a stretch factor, so they share the spare width while the spin
    // boxes keep their natural size.
    row->addWidget(scopeInput, 1);
    row->addWidget(scopeTrace, 1);
    row->addWidget(scopeWindow);
    row->addWidget(scopeGain);
    layout->addLayout(row);

    oscilloscope = new Oscilloscope(widget);
    oscilloscope->setMinimumHeight(120);
    // The refresh rate is set once here; unlike the Lissajous view, the oscilloscope has no
    // control for it.
    oscilloscope->setFps(30);
    oscilloscope->setToolTip(tr("Green: left/selected channel. Magenta: right. Amplitude is "
                                "normalized PCM, not volts."));
    layout->addWidget(oscilloscope, 1);
    return widget;
}

QWidget* MusicScopeView::buildSpectrumPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(this, layout);
    // The controls are made inside their grid, in the order they are tabbed.
    auto* controls = new ControlGrid(widget);
    // The length trades the two resolutions against each other. At 48 kHz, 4096 samples span about
    // 85 ms with bins 11.7 Hz apart, while 16384 samples span about 341 ms with bins 2.9 Hz apart.
    fftCombo = dataCombo<int>(
        {1024, 2048, 4096, 8192, 16384}, [](int n) { return QString::number(n); },
        tr("FFT length: larger values improve frequency resolution and reduce time resolution."),
        controls);
    spectrumInput = combo({tr("L"), tr("R"), tr("Mid"), tr("Side")},
                          tr("Spectrum input: L, R, (L+R)/2 or (L-R)/2."), controls);
    scaleCombo = combo({tr("Linear"), tr("Log")},
                       tr("Frequency axis: linear from DC or logarithmic from 20 Hz, up to "
                          "Nyquist."),
                       controls);
    // The items hold positive numbers and the minus sign appears only in the label. The binding
    // negates the value, so choosing 100 calls setDbRange(-100, 0).
    rangeCombo = dataCombo<int>(
        {60, 80, 100, 120}, [](int db) { return tr("-%1 dB").arg(db); },
        tr("Lower display limit in dBFS; maximum is 0 dBFS."), controls);
    paletteCombo =
        combo({tr("Viridis"), tr("Fire"), tr("Gray")},
              tr("Waterfall colors. Changing palette clears the previous history."), controls);
    peakBox = checkBox(tr("Peak"), tr("Show per-bin peak envelope with 12 dB/s decay."), controls);
    smoothingSpin = doubleSpin(
        2, 0.1, tr("Exponential smoothing of dB values: 0 = instant, 0.99 = slow."), controls);
    historySpin = intSpin(50, QString(), controls);
    historySpin->setToolTip(tr("Waterfall history in FFT rows. Time span depends on FFT length "
                               "and sample rate."));

    // The numbers beside the widgets add up to six in every row of this grid and of the two other
    // control grids. Keep that sum when moving a control or adding one.
    controls->addRow({{new QLabel(tr("FFT"), controls), 1},
                      {fftCombo, 1},
                      {new QLabel(tr("Input"), controls), 1},
                      {spectrumInput, 1},
                      {scaleCombo, 1},
                      {rangeCombo, 1}});
    controls->addRow({{new QLabel(tr("Avg"), controls), 1},
                      {smoothingSpin, 1},
                      {new QLabel(tr("Rows"), controls), 1},
                      {historySpin, 1},
                      {paletteCombo, 1},
                      {peakBox, 1}});
    layout->addWidget(controls);

    spectrum = new SpectrumAnalyzer(widget);
    layout->addWidget(spectrum, 1);
    return widget;
}

QWidget* MusicScopeView::buildLissajousPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(this, layout);
    // The controls are made inside their grid, in the order they are tabbed.
    auto* controls = new ControlGrid(widget);
    // Both axes share this list, so an index means the same source for X and for Y. The spectrum
    // input lists its entries in the same order.
    const QStringList sources{tr("L"), tr("R"), tr("Mid"), tr("Side")};
    xCombo = combo(sources, tr("Horizontal axis: L, R, (L+R)/2 or (L-R)/2."), controls);
    yCombo = combo(sources, tr("Vertical axis: L, R, (L+R)/2 or (L-R)/2."), controls);
    lissajousColor = combo({tr("Cyan"), tr("Time"), tr("Velocity"), tr("Rainbow")},
                           tr("Color by age in the current trace or by visual speed; Cyan is "
                              "monochrome."),
                           controls);
    const auto number = [](int n) { return QString::number(n); };
    // How far successive traces overlap depends on this and on the frame rate. At 48 kHz, 2048
    // samples cover 42.7 ms, more than the 33.3 ms between frames at 30 fps, so traces overlap;
    // 256 samples cover only 5.3 ms and leave gaps.
    pointsCombo = dataCombo<int>({256, 512, 1024, 2048, 4096, 8192}, number,
                                 tr("Number of recent audio samples drawn per frame."), controls);
    fpsCombo = dataCombo<int>({15, 30, 45, 60}, number,
                              tr("Display refresh rate. Lower values reduce CPU use."), controls);
    gainXSpin = doubleSpin(
        1, 0.2, tr("X display gain before soft clipping. Does not affect playback."), controls);
    gainYSpin = doubleSpin(
        1, 0.2, tr("Y display gain before soft clipping. Does not affect playback."), controls);
    // Because the retention counts per frame, the fade in real time also depends on the FPS
    // choice. At 0.85 about 20 % is left after ten frames, which is a third of a second at 30 fps
    // but a sixth at 60 fps.
    trailSpin = doubleSpin(
        2, 0.05, tr("Phosphor retention per frame: 0 = instant, 0.99 = long trail."), controls);
    haloSpin = doubleSpin(2, 0.1, tr("Intensity of the luminous halo."), controls);
    gridBox = checkBox(tr("Grid"), tr("Show the XY grid and zero axes."), controls);
    glowBox = checkBox(tr("Glow"), tr("Enable the luminous halo and additive trace."), controls);
    smoothBox = checkBox(tr("Smooth"),
                         tr("Use cubic interpolation for a smoother trace; disable to reduce CPU "
                            "use."),
                         controls);

    // This list decides the placement, row by row with three pairs each. The loop below reads
    // exactly nine entries, so a tenth would not be shown and a missing one would be read past the
    // end.
    const QList<QPair<QString, QWidget*>> pairs{
        {tr("X"), xCombo},           {tr("Y"), yCombo},         {tr("Color"), lissajousColor},
        {tr("Gain X"), gainXSpin},   {tr("Gain Y"), gainYSpin}, {tr("Trail"), trailSpin},
        {tr("Points"), pointsCombo}, {tr("FPS"), fpsCombo},     {tr("Halo"), haloSpin}};
    for (int row = 0; row < 3; ++row) {
        QList<ControlGrid::Cell> cells;
        // Row 1, for example, takes the entries 3 to 5: Gain X, Gain Y and Trail. Each pair
        // becomes a label cell and a control cell, which makes six cells.
        for (int i = row * 3; i < row * 3 + 3; ++i)
            cells << ControlGrid::Cell{new QLabel(pairs[i].first, controls), 1}
                  << ControlGrid::Cell{pairs[i].second, 1};
        controls->addRow(cells);
    }
    controls->addRow({{gridBox, 2}, {glowBox, 2}, {smoothBox, 2}});
    layout->addWidget(controls);

    lissajous = new LissajousView(widget);
    lissajous->setMinimumSize(160, 120);
    layout->addWidget(lissajous, 1);
    return widget;
}

QWidget* MusicScopeView::buildLoudnessPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(this, layout);
    auto* row = new QHBoxLayout;
    // The item data is a double here, and the binding narrows it to float. QString::number drops
    // trailing zeros, so the labels read 0.1 LU, 0.5 LU and 1 LU.
    binCombo = dataCombo<double>(
        {0.1, 0.5, 1.0}, [](double lu) { return tr("%1 LU").arg(QString::number(lu)); }, QString(),
        widget);
    // Small steps matter because the factor applies ten times a second. At 0.985 about 86 %
    // remains after one second and half after roughly 4.6 seconds.
    decaySpin = doubleSpin(3, 0.005,
                           tr("Display histogram decay per 100 ms block. Cumulative percentiles "
                              "do not decay."),
                           widget);
    percentilesBox = checkBox(tr("Percentiles"), QString(), widget);
    loudnessResetButton = new QPushButton(tr("Reset"), widget);
    row->addWidget(new QLabel(tr("Bin"), widget));
    row->addWidget(binCombo);
    row->addWidget(new QLabel(tr("Decay"), widget));
    row->addWidget(decaySpin);
    row->addWidget(percentilesBox);
    row->addWidget(loudnessResetButton);
    row->addStretch();
    layout->addLayout(row);

    loudness = new LoudnessHistogramView(widget);
    // Lower than the view's own 200: the page then fits the panel of a
    // 1920 x 1080 screen at scale 1.5.
    loudness->setMinimumSize(340, 165);
    loudness->setActive(false);
    loudness->setToolTip(tr("3-second K-weighted stereo loudness; P95-P10 is ungated, not "
                            "standardized LRA. At sample rates other than 48 kHz the original "
                            "K-weight coefficients are approximate."));
    layout->addWidget(loudness, 1);
    return widget;
}

QWidget* MusicScopeView::buildGraphPage() {
    QVBoxLayout* layout = nullptr;
    // Keeps the concrete page type, where the other builders need only a QWidget, because the
    // shown callback is set on it below.
    VisualizationPage* widget = page(this, layout);
    // The controls are made inside their grid, in the order they are tabbed.
    auto* controls = new ControlGrid(widget);
    graphInput = combo({tr("Left"), tr("Right"), tr("Mid"), tr("Side")}, QString(), controls);
    windowSpin = intSpin(1, tr(" s"), controls);
    densitySpin = intSpin(1, tr(" pts/s"), controls);
    knnSpin = intSpin(1, QString(), controls);
    updateSpin = intSpin(1, tr(" s"), controls);
    graphColor = combo({tr("Frequency"), tr("Vibrant"), tr("Pastel")}, QString(), controls);
    autoGrabBox = checkBox(tr("Auto grab"), QString(), controls);
    rotateBox = checkBox(tr("Rotate"), QString(), controls);
    legendBox = checkBox(tr("Legend"), QString(), controls);
    grabButton = new QPushButton(tr("Grab"), controls);
    // Starts disabled, since no audio has been collected when the page is built.
    grabButton->setEnabled(false);
    resetViewButton = new QPushButton(tr("Reset view"), controls);

    const QList<QPair<QString, QWidget*>> pairs{{tr("Input"), graphInput},
                                                {tr("Window"), windowSpin},
                                                {tr("Density"), densitySpin},
                                                {tr("k-NN"), knnSpin},
                                                {tr("Update"), updateSpin}};
    QList<ControlGrid::Cell> cells;
    for (int i = 0; i < pairs.size(); ++i) {
        cells << ControlGrid::Cell{new QLabel(pairs[i].first, controls), 1}
              << ControlGrid::Cell{pairs[i].second, 1};
        // After the third pair the six cells gathered so far become the first row, and the list is
        // emptied for the next one. The last two pairs leave four cells, which the color combo
        // completes with its width of 2.
        if (i == 2) {
            controls->addRow(cells);
            cells.clear();
        }
    }
    controls->addRow(cells << ControlGrid::Cell{graphColor, 2});
    controls->addRow(
        {{autoGrabBox, 1}, {rotateBox, 1}, {legendBox, 1}, {grabButton, 1}, {resetViewButton, 2}});
    layout->addWidget(controls);

    // The graph view goes between the controls and the status line.
    snapshotStatus = new QLabel(tr("Play music to collect audio"), widget);
    snapshotStatus->setWordWrap(true);
    layout->addWidget(snapshotStatus);
    // Kept in a member because the graph view is inserted into this layout later, outside this
    // method.
    graphPageLayout = layout;
    widget->shown = [this] { makeGraph(); };
    return widget;
}

void MusicScopeView::makeGraph() {
    // The page calls this on each show, so every call after the first has to end here; otherwise a
    // second view would be added to the page.
    if (graph)
        return;
    // The page is found through its layout and becomes the parent, so the view is destroyed along
    // with the page.
    QWidget* graphPage = graphPageLayout->parentWidget();
    graph = new FeatureRecurrenceGraphView(graphPage);
    // Lower than the view's own 240: the page then fits the panel of a
    // 1920 x 1080 screen at scale 1.5 and of the common laptop screens.
    graph->setMinimumSize(320, 110);
    graph->setToolTip(tr("Original 3D recurrence graph. Drag to rotate, wheel to zoom. Edges "
                         "connect similar acoustic feature vectors, not physical distances."));
    // Inserting at the status label's index pushes the label down. With the controls at 0 and the
    // label at 1, the view takes 1 and the label moves to 2. Stretch 1 gives the view the page's
    // spare height.
    graphPageLayout->insertWidget(graphPageLayout->indexOf(snapshotStatus), graph, 1);
    // Tabbed right after the page's last control, as if made with the page.
    QWidget::setTabOrder(resetViewButton, graph);
    // Configured before it is shown, so that the view does not first appear with its own defaults.
    configureGraph();
    // The page is already being shown at this point and its existing children have had their turn,
    // so the new child is shown explicitly.
    graph->show();
}

// Reads the widgets rather than the stored settings, so changes made before the view existed are
// included. A new frg row that calls the graph view needs a matching line here; without it the
// value would be lost whenever the row is applied before the page is first shown.
void MusicScopeView::configureGraph() {
    // What the frg/ rows of the control table give a view that exists.
    graph->setSource(graphInput->currentIndex());
    graph->setWindowSeconds(windowSpin->value());
    graph->setPointsPerSecond(densitySpin->value());
    graph->setK(knnSpin->value());
    graph->setColorMode(graphColor->currentIndex());
    graph->setShowLegend(legendBox->isChecked());
    // The capture's format, where one has been reported.
    if (format.sampleRate() > 0)
        graph->setFormat(format);
}

void MusicScopeView::bindControls() {
    // Apply reads the widget, so it serves both a change and a load. In the
    // order the settings are saved.
    controls = {
        {"scope/channels", 0, scopeInput,
         [this] { oscilloscope->setChannelMode(scopeInput->currentIndex()); }},
        {"scope/trace", 0, scopeTrace,
         [this] { oscilloscope->setTraceMode(scopeTrace->currentIndex()); }},
        {"scope/windowMs", 100.0, within(5, 500), scopeWindow,
         [this] { oscilloscope->setWindowMs(scopeWindow->value()); }},
        {"scope/gain", 1.0, within(0.1, 10), scopeGain,
         [this] { oscilloscope->setGain(scopeGain->value()); }},
        {"visualization/audioMode", 0, modeCombo,
         [this] { selectView(modeCombo->currentIndex()); }},

        {"spectrum/fftIndex", 2, fftCombo,
         [this] { spectrum->setFftSize(fftCombo->currentData().toInt()); }},
        {"spectrum/channel", 2, spectrumInput,
         [this] { spectrum->setChannel(spectrumInput->currentIndex()); }},
        {"spectrum/scale", 1, scaleCombo,
         [this] { spectrum->setLogScale(scaleCombo->currentIndex() == 1); }},
        {"spectrum/range", 2, rangeCombo,
         [this] { spectrum->setDbRange(-rangeCombo->currentData().toInt(), 0); }},
        {"spectrum/palette", 0, paletteCombo,
         [this] { spectrum->setPalette(paletteCombo->currentIndex()); }},
        {"spectrum/peak", true, peakBox, [this] { spectrum->setPeakHold(peakBox->isChecked()); }},
        {"spectrum/smoothing", 0.6, within(0, 0.99), smoothingSpin,
         [this] { spectrum->setSmoothing(smoothingSpin->value()); }},
        {"spectrum/history", 300, within(50, 1000), historySpin,
         [this] { spectrum->setHistoryRows(historySpin->value()); }},

        {"lissajous/x", 1, xCombo, [this] { lissajous->setXSource(xCombo->currentIndex()); }},
        {"lissajous/y", 0, yCombo, [this] { lissajous->setYSource(yCombo->currentIndex()); }},
        {"lissajous/color", 0, lissajousColor,
         [this] { lissajous->setColorMode(lissajousColor->currentIndex()); }},
        {"lissajous/points", 3, pointsCombo,
         [this] { lissajous->setPoints(pointsCombo->currentData().toInt()); }},
        {"lissajous/fps", 1, fpsCombo,
         [this] { lissajous->setFps(fpsCombo->currentData().toInt()); }},
        {"lissajous/gainX", 2.0, within(0.1, 10), gainXSpin,
         [this] { lissajous->setGainX(gainXSpin->value()); }},
        {"lissajous/gainY", 2.0, within(0.1, 10), gainYSpin,
         [this] { lissajous->setGainY(gainYSpin->value()); }},
        {"lissajous/persistence", 0.85, within(0, 0.99), trailSpin,
         [this] { lissajous->setPersistence(trailSpin->value()); }},
        {"lissajous/intensity", 0.5, within(0, 1), haloSpin,
         [this] { lissajous->setIntensity(haloSpin->value()); }},
        {"lissajous/grid", true, gridBox, [this] { lissajous->setGrid(gridBox->isChecked()); }},
        {"lissajous/glow", true, glowBox, [this] { lissajous->setGlow(glowBox->isChecked()); }},
        {"lissajous/interpolation", true, smoothBox,
         [this] { lissajous->setSmooth(smoothBox->isChecked()); }},

        // A new bin width starts the histogram over.
        {"loudness/bin", 1, binCombo,
         [this] {
             // The item data is the width itself, so the second entry passes 0.5. The width is set
             // before the reset, so the histogram is emptied with the new width already in place.
             loudness->setBinWidth(binCombo->currentData().toFloat());
             loudness->reset();
         }},
        {"loudness/decay", 0.985, within(0, 1), decaySpin,
         [this] { loudness->setDecay(float(decaySpin->value())); }},
        {"loudness/percentiles", true, percentilesBox,
         [this] { loudness->setShowPercentiles(percentilesBox->isChecked()); }},

        // Another input or window makes the collected audio useless; another
        // density or neighbour count only makes the next snapshot due now.
        // The graph view may not be made yet (configureGraph hands it these).
        {"frg/source", 2, graphInput,
         [this] {
             if (graph)
                 graph->setSource(graphInput->currentIndex());
             // Stands outside the null check because the snapshot clock and status belong to the
             // panel and exist without the graph view.
             restartSnapshotCollection();
         }},
        {"frg/window", 5, within(2, 20), windowSpin,
         [this] {
             if (graph)
                 graph->setWindowSeconds(windowSpin->value());
             restartSnapshotCollection();
         }},
        {"frg/pps", 30, within(5, 60), densitySpin,
         [this] {
             // Window times density gives the number of points asked for: 5 s at 30 points per
             // second is 150 by default, and the upper bounds of 20 s and 60 points per second
             // give 1200.
             if (graph)
                 graph->setPointsPerSecond(densitySpin->value());
             snapshotClock.invalidate();
         }},
        {"frg/k", 12, within(2, 24), knnSpin,
         [this] {
             if (graph)
                 graph->setK(knnSpin->value());
             snapshotClock.invalidate();
         }},
        // The update interval and Rotate are read on every tick.
        {"frg/interval", 4, within(2, 30), updateSpin, nullptr},
        {"frg/color", 0, graphColor,
         [this] {
             // Color concerns only how the graph is drawn, so this row neither restarts the
             // collection nor makes a new snapshot due. The legend row below works the same way.
             if (graph)
                 graph->setColorMode(graphColor->currentIndex());
         }},
        {"frg/auto", true, autoGrabBox, [this] { snapshotClock.invalidate(); }},
        {"frg/rotate", true, rotateBox, nullptr},
        {"frg/legend", true, legendBox,
         [this] {
             if (graph)
                 graph->setShowLegend(legendBox->isChecked());
         }},
    };
    // The bounds must be set before any value is loaded. A new QSpinBox stops at 99 and a
    // QDoubleSpinBox at 99.99, so the defaults of 300 history rows and 100 ms would otherwise be
    // cut to those limits.
    for (const ControlBinding& control : controls)
        control.limitWidget();
}

// Works in two passes: every widget is filled before the first row is applied. An apply that
// reaches beyond its own widget, such as the view selection, therefore finds the other controls
// already loaded. The changes are not connected yet, so the second pass is what brings the values
// to the views.
void MusicScopeView::loadSettings() {
    const QSettings settings;
    for (const ControlBinding& control : controls)
        control.load(settings);
    // Every view gets its whole configuration before it starts; the view
    // choice resets the views it leaves.
    for (const ControlBinding& control : controls)
        control.apply();
}

// Meant to run once, after loading; a second run would connect the buttons twice and so run each
// action twice per click. The three buttons are wired by hand because they trigger an action and
// have no value to store.
void MusicScopeView::connectControls() {
    for (const ControlBinding& control : controls)
        control.connectChanges(this);
    connect(loudnessResetButton, &QPushButton::clicked, this, [this] { loudness->reset(); });
    connect(grabButton, &QPushButton::clicked, this, [this] { takeSnapshot(); });
    // The pointer is looked up at each click instead of being captured now, because the graph view
    // is usually made after this connection.
    connect(resetViewButton, &QPushButton::clicked, this, [this] {
        if (graph)
            graph->resetView();
    });
}

// The table describes widgets, not views, so the graph settings are saved even if the graph page
// was never opened and its view never made.
void MusicScopeView::saveSettings() const {
    QSettings settings;
    for (const ControlBinding& control : controls)
        control.save(settings);
}
