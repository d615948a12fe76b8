// The main window on the screens people have, through the real window on the
// harness's X display: every visualization page with its controls, the level
// meter and the status row inside the panel's viewport at the common client
// sizes and scale factors; the window placed inside the screen at a first
// start and when a saved geometry no longer fits; the wheel over the 3-D view;
// the loudness page's idle picture; one height for every queue row.
//
// A scale factor is fixed when the application object is made, so each factor
// runs in a process of its own: the test starts itself again with
// QT_SCALE_FACTOR set (the display's density left out), and that process
// starts as main does (its high-DPI policy) and runs the cases at that ratio.

#include "app/startup/applicationstartup.h"
#include "tests/player/playertestaccess.h"
#include "tests/scope/musicscopeviewtestaccess.h"
#include "tests/support/testenvironment.h"
#include "ui/core/windowplacement.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QDataStream>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

namespace {

const char* const childVariable = "ONDAVOX_WINDOWFIT_SCALE";
constexpr int visualizationsTab = 1;

void settle() {
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
}

double screenRatio() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// The logical size of a client area of the given device pixels, as a
// maximized window gets it (whole logical pixels).
QSize logicalSize(const QSize& device) {
    const double ratio = screenRatio();
    return QSize(int(device.width() / ratio + 1e-9), int(device.height() / ratio + 1e-9));
}

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The rectangle of a widget in the coordinates of another (an ancestor).
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

struct Window {
    MainWindow window;
    PlayerTestAccess player{window};
    QScrollArea* scroll = nullptr;
    MusicScopeView* view = nullptr;
    std::unique_ptr<MusicScopeViewTestAccess> panel;

    bool open(const QRect& geometry) {
        scroll = window.findChild<QScrollArea*>(QStringLiteral("audioScroll"));
        view = static_cast<MusicScopeView*>(
            window.findChild<QWidget*>(QStringLiteral("scopeContent")));
        if (!scroll || !view)
            return false;
        panel = std::make_unique<MusicScopeViewTestAccess>(*view);
        if (geometry.isValid())
            window.setGeometry(geometry);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            if (tabs->indexOf(scroll) == visualizationsTab)
                tabs->setCurrentIndex(visualizationsTab);
        }
        settle();
        return view->isVisible();
    }
};

// Why the current page does not fit the viewport, or an empty string.
QString misfit(const Window& w) {
    const QWidget* viewport = w.scroll->viewport();
    QStringList faults;
    if (w.scroll->verticalScrollBar()->isVisible())
        faults << QStringLiteral("vertical scroll bar (range %1)")
                      .arg(w.scroll->verticalScrollBar()->maximum());
    if (w.scroll->horizontalScrollBar()->isVisible())
        faults << QStringLiteral("horizontal scroll bar (range %1)")
                      .arg(w.scroll->horizontalScrollBar()->maximum());
    const QWidget* page = w.panel->stack()->currentWidget();
    const QList<const QWidget*> parts{w.panel->modeCombo(), page, w.panel->levelMeter(),
                                      w.panel->statusLabel(), w.panel->reconnectButton()};
    for (const QWidget* part : parts) {
        const QRect r = rectIn(part, viewport);
        if (!viewport->rect().contains(r))
            faults << QStringLiteral("%1 at %2 outside the viewport %3")
                          .arg(QString::fromLatin1(part->metaObject()->className()), describe(r),
                               describe(viewport->rect()));
    }
    // Every control of the page at its minimum size or more.
    for (const QWidget* control : page->findChildren<QWidget*>()) {
        if (control->isVisibleTo(page) && control->parentWidget() == page &&
            (control->width() < control->minimumSizeHint().width() ||
             control->height() < control->minimumSizeHint().height()))
            faults << QStringLiteral("%1 squashed to %2x%3")
                          .arg(QString::fromLatin1(control->metaObject()->className()))
                          .arg(control->width())
                          .arg(control->height());
    }
    return faults.join(QStringLiteral("; "));
}

bool frameInside(const QWidget& window, const QRect& available) {
    return available.contains(window.frameGeometry());
}

bool centredIn(const QRect& rect, const QRect& available) {
    return std::abs((rect.left() - available.left()) - (available.right() - rect.right())) <= 1 &&
           std::abs((rect.top() - available.top()) - (available.bottom() - rect.bottom())) <= 1;
}

// Qt's saved geometry of a window whose frame and client areas are both
// `client` (no window manager), as the window saves it.
QByteArray savedGeometryOf(const QRect& client) {
    MainWindow window;
    window.setGeometry(client);
    return window.saveGeometry();
}

QString makeTrack(const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    return ondavox::test::runProgram("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", path,
                                             "synth", "1", "sine", "440"})
               ? path
               : QString();
}

} // namespace

// The cases at one scale factor, in the process started for it.
class WindowFitAtScale : public QObject {
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void everyPageFitsTheViewport_data() {
        QTest::addColumn<QSize>("client");
        const QString scale = qEnvironmentVariable(childVariable);
        QTest::newRow("1920x1040") << QSize(1920, 1040);
        if (scale == QLatin1String("1")) {
            QTest::newRow("1366x728") << QSize(1366, 728);
            QTest::newRow("1280x760") << QSize(1280, 760);
        }
    }

    void everyPageFitsTheViewport() {
        QFETCH(QSize, client);
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), logicalSize(client))));
        QCOMPARE(w.window.size(), logicalSize(client));
        const QRect target = w.window.geometry();
        QStringList faults;
        const auto check = [&](int page, const char* how) {
            const QString fault = misfit(w);
            if (!fault.isEmpty())
                faults << QStringLiteral("%1 (%2): %3")
                              .arg(w.panel->modeCombo()->itemText(page), QLatin1String(how), fault);
        };
        for (int page = 0; page < w.view->viewCount(); ++page) {
            w.view->setCurrentView(page);
            settle();
            check(page, "selected");
            // The page current while the window grows to this size, as at a
            // start with the page stored.
            w.window.setGeometry(QRect(target.topLeft(), w.window.minimumSize()));
            settle();
            w.window.setGeometry(target);
            settle();
            check(page, "window resized");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // A start with a page stored: the window opens where it fits at first
    // and is then maximized, with that page current all along.
    void storedPageFitsAfterTheWindowGrows_data() {
        QTest::addColumn<int>("page");
        for (int page = 0; page < 7; ++page)
            QTest::newRow(qPrintable(QString::number(page))) << page;
    }

    void storedPageFitsAfterTheWindowGrows() {
        QFETCH(int, page);
        QSettings settings;
        settings.setValue(QStringLiteral("visualization/tab"), visualizationsTab);
        settings.setValue(QStringLiteral("visualization/audioMode"), page);
        Window w;
        w.window.placeOnScreen();
        QVERIFY(w.open(QRect()));
        QCOMPARE(w.view->currentView(), page);
        w.window.setGeometry(QRect(QPoint(0, 0), logicalSize(QSize(1920, 1040))));
        settle();
        const QString fault = misfit(w);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The vectorscope gets the space of its page and draws its plot as the
    // largest square centred in it.
    void vectorscopeTakesItsPageAndStaysSquare() {
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), logicalSize(QSize(1920, 1040)))));
        w.view->setCurrentView(4);
        settle();
        LissajousView* scope = w.panel->lissajous();
        QVERIFY(!scope->hasHeightForWidth());
        QVERIFY(!scope->sizePolicy().hasHeightForWidth());
        const QRect page = w.panel->stack()->currentWidget()->rect();
        QCOMPARE(rectIn(scope, w.panel->stack()->currentWidget()).bottom(), page.bottom());
        QVERIFY2(scope->width() != scope->height(),
                 qPrintable(QStringLiteral("%1x%2").arg(scope->width()).arg(scope->height())));
        const QRect square = LissajousTrace::plotSquare(scope->rect());
        QCOMPARE(square.width(), square.height());
        QCOMPARE(square.width(), qMin(scope->width(), scope->height()) - 16);
        QVERIFY(centredIn(square, scope->rect().adjusted(8, 8, -8, -8)));
    }

    // Control rows laid out in fewer rows keep their order and the tab order.
    void lissajousControlsKeepTheirOrder() {
        const auto chain = [](Window& w) {
            QList<QWidget*> order;
            QWidget* start = w.panel->xCombo();
            QWidget* next = start;
            do {
                // A spin box hands its focus to its line edit.
                if (w.panel->stack()->currentWidget()->isAncestorOf(next) &&
                    next->focusPolicy() & Qt::TabFocus &&
                    !qobject_cast<QAbstractSpinBox*>(next->parentWidget()))
                    order << next;
                next = next->nextInFocusChain();
            } while (next != start);
            return order;
        };
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), QSize(780, 720))));
        w.view->setCurrentView(4);
        settle();
        // The tab order is the order the controls are made in.
        const QList<QWidget*> tabOrder{
            w.panel->xCombo(),      w.panel->yCombo(),    w.panel->lissajousColor(),
            w.panel->pointsCombo(), w.panel->fpsCombo(),  w.panel->gainXSpin(),
            w.panel->gainYSpin(),   w.panel->trailSpin(), w.panel->haloSpin(),
            w.panel->gridBox(),     w.panel->glowBox(),   w.panel->smoothBox()};
        QCOMPARE(chain(w), tabOrder);
        const QList<QWidget*> controls{
            w.panel->xCombo(),      w.panel->yCombo(),    w.panel->lissajousColor(),
            w.panel->gainXSpin(),   w.panel->gainYSpin(), w.panel->trailSpin(),
            w.panel->pointsCombo(), w.panel->fpsCombo(),  w.panel->haloSpin(),
            w.panel->gridBox(),     w.panel->glowBox(),   w.panel->smoothBox()};
        const int narrowTop = rectIn(controls.last(), w.view).top();
        w.window.setGeometry(QRect(QPoint(0, 0), logicalSize(QSize(1920, 1040))));
        settle();
        QCOMPARE(chain(w), tabOrder);
        // Fewer rows at this width: the last control stands higher.
        QVERIFY(rectIn(controls.last(), w.view).top() < narrowTop);
        // Reading order: left to right, then top to bottom.
        for (int i = 1; i < controls.size(); ++i) {
            const QRect before = rectIn(controls[i - 1], w.panel->stack()->currentWidget());
            const QRect after = rectIn(controls[i], w.panel->stack()->currentWidget());
            QVERIFY2(
                after.top() > before.bottom() ||
                    (after.top() <= before.center().y() && after.left() > before.right()),
                qPrintable(QStringLiteral("%1 after %2").arg(describe(after), describe(before))));
        }
    }

    void firstStartLiesInsideTheScreen() {
        MainWindow window;
        window.placeOnScreen();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(frameInside(window, available),
                 qPrintable(describe(window.frameGeometry()) + " in " + describe(available)));
        // Without a window manager there is no frame: the one allowed for is.
        const QRect framed = window.geometry().marginsAdded(WindowPlacement::assumedFrame());
        QVERIFY2(centredIn(framed, available),
                 qPrintable(describe(framed) + " in " + describe(available)));
        QVERIFY(available.contains(framed));
        // The first size where it fits.
        if (available.width() >= 1220 && available.height() >= 760)
            QCOMPARE(window.size(), QSize(1220, 760));
    }

    void savedGeometryThatNoLongerFitsIsFitted() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Saved on a larger screen, or at a smaller scale.
        const QRect saved(available.topLeft() + QPoint(30, 40), available.size() + QSize(200, 150));
        QSettings().setValue(QStringLiteral("window/geometry"), savedGeometryOf(saved));
        MainWindow window;
        window.placeOnScreen();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        QVERIFY2(frameInside(window, available),
                 qPrintable(describe(window.frameGeometry()) + " in " + describe(available)));
        QVERIFY(centredIn(window.frameGeometry(), available));
    }

    void savedGeometryThatFitsIsRestoredUnchanged() {
        const QRect saved(QPoint(70, 60), QSize(800, 520));
        QSettings().setValue(QStringLiteral("window/geometry"), savedGeometryOf(saved));
        MainWindow window;
        window.placeOnScreen();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        QCOMPARE(window.geometry(), saved);
    }

    // In a window too small for the 3-D page the panel scrolls; the wheel over
    // the view zooms it and leaves the page where it is.
    void wheelOverTheGraphOnlyZooms() {
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), QSize(780, 500))));
        w.view->setCurrentView(6);
        settle();
        QScrollBar* bar = w.scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        FeatureRecurrenceGraphView* graph = w.panel->graph();
        const QPoint at = graph->rect().center();
        QWheelEvent wheel(at, graph->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the platform delivers it: a wheel event the view does not take
        // goes on to its parents, and the scroll area scrolls.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::sendEvent(graph, &wheel);
        settle();
        QVERIFY(wheel.isAccepted());
        QCOMPARE(bar->value(), before);
    }

    // At a whole-number scale the 3-D view has a window of its own, so that
    // its frames and the other widgets' repaints do not have the whole main
    // window composed through GL; the widgets beside its ancestors stay in the
    // main window's surface. At a fractional scale it has none (the picture
    // test below tells why).
    void graphHasItsOwnWindowAtWholeScales() {
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), logicalSize(QSize(1920, 1040)))));
        w.view->setCurrentView(6);
        settle();
        const qreal ratio = w.window.devicePixelRatioF();
        QCOMPARE(w.panel->graph()->internalWinId() != 0, ratio == std::floor(ratio));
        QCOMPARE(w.panel->levelMeter()->internalWinId(), WId(0));
        QCOMPARE(w.panel->statusLabel()->internalWinId(), WId(0));
        QCOMPARE(w.panel->modeCombo()->internalWinId(), WId(0));
    }

    // Nothing plays: the loudness page shows its idle picture, not what the
    // page before it left on screen.
    void loudnessPageShowsItsIdlePicture() {
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), logicalSize(QSize(1920, 1040)))));
        w.view->setCurrentView(4);
        settle();
        w.view->setCurrentView(5);
        settle();
        LoudnessHistogramView* loudness = w.panel->loudness();
        QVERIFY(loudness->isVisible());
        const QImage drawn = loudness->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage onScreen = w.window.screen()
                                    ->grabWindow(w.window.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const double ratio = w.window.devicePixelRatioF();
        const QPoint origin = loudness->mapTo(&w.window, QPoint(0, 0)) * ratio;
        // Sample well inside the view, away from rounded edges at fractional ratios.
        int differing = 0, sampled = 0;
        for (int y = 20; y < drawn.height() - 20; y += 7) {
            for (int x = 20; x < drawn.width() - 20; x += 7) {
                ++sampled;
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = onScreen.pixel(origin + QPoint(x, y));
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) >
                    12)
                    ++differing;
            }
        }
        QVERIFY(sampled > 100);
        QVERIFY2(differing * 50 < sampled,
                 qPrintable(QStringLiteral("%1 of %2 differ").arg(differing).arg(sampled)));
    }

    void queueRowsKeepOneHeight() {
        QTemporaryDir folder;
        QStringList tracks;
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            tracks << makeTrack(folder.path(), QLatin1String(name));
        QVERIFY(!tracks.contains(QString()));
        Window w;
        QVERIFY(w.open(QRect(QPoint(0, 0), logicalSize(QSize(1920, 1040)))));
        w.player.appendToQueue(tracks);
        QListWidget* list = w.player.queueList();
        const auto heights = [&] {
            QList<int> h;
            for (int row = 0; row < list->count(); ++row)
                h << list->visualItemRect(list->item(row)).height();
            return h;
        };
        const QList<int> unmarked = heights();
        for (const QString& current : tracks) {
            w.player.markCurrentTrack(current);
            settle();
            QCOMPARE(heights(), unmarked);
        }
        QVERIFY(std::all_of(unmarked.begin(), unmarked.end(),
                            [&](int h) { return h == unmarked.first(); }));
    }
};

// The scale factors, each in a process of its own.
class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    void atScale_data() {
        QTest::addColumn<QString>("factor");
        for (const char* factor : {"1", "1.25", "1.5"})
            QTest::newRow(factor) << QString::fromLatin1(factor);
    }

    void atScale() {
        QFETCH(QString, factor);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childVariable), factor);
        env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.contains(QLatin1String("WASAPI")) &&
                !line.contains(QLatin1String("AudioCapture")))
                qInfo().noquote() << line;
        }
        QVERIFY(child.exitStatus() == QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    ondavox::test::TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty(childVariable)) {
        QApplication app(argc, argv);
        environment.applyIdentity();
        WindowFitTest test;
        return QTest::qExec(&test, argc, argv);
    }
    ApplicationStartup::prepareProcess();
    QApplication app(argc, argv);
    ApplicationStartup::configureApplication();
    environment.applyIdentity();
    WindowFitAtScale test;
    const int failures = QTest::qExec(&test, argc, argv);
    QTest::qWait(100);
    return failures;
}

#include "tst_windowfit.moc"
