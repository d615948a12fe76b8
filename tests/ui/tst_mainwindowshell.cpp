/*
 * Drives the real main window through first start, restored state, closing and start-up messages,
 * and checks the bundled resources and the tinted icons. Cases that need stored state write the
 * settings or the queue file before they build a MainWindow, because the window takes them up
 * while it is constructed. They then inspect its widgets through child(), by type and, where
 * needed, by object name. Settings and queue file are shared by all cases, so init() removes both
 * before each one.
 */
#include "playlist/core/queuesession.h"
#include "tests/library/librarytestaccess.h"
#include "tests/support/testenvironment.h"
#include "ui/mainwindow.h"
#include "ui/style/tintedicon.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// Without a name the first descendant of that type is taken, so callers name the widget when the
// type alone does not single it out. A missing widget aborts the program instead of returning
// null, which lets callers dereference the result directly.
template <typename T> T* child(QWidget& window, const char* name = nullptr) {
    T* found = name ? window.findChild<T*>(QLatin1String(name)) : window.findChild<T*>();
    if (!found)
        qFatal("missing child %s", name ? name : "");
    return found;
}

} // namespace

class MainWindowShellTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Each case starts like a first run: no settings, no saved queue.
        QSettings().clear();
        // With no file there, remove() merely returns false, so the first case needs no special
        // treatment.
        QFile::remove(queueSessionPath());
    }

    void firstStartUsesTheDefaultLayout() {
        MainWindow window;
        // Read before show(), so no window manager can have changed the size yet.
        QCOMPARE(window.size(), QSize(1220, 760));
        QCOMPARE(window.minimumSize(), QSize(780, 500));
        QCOMPARE(window.windowTitle(), QString("Ondavox 1.0.0 - Studio Arvenna"));
        QCOMPARE(child<QTabWidget>(window)->currentIndex(), 0);
        QCOMPARE(window.statusBar()->currentMessage(),
                 QString("Choose a music folder and play a selection."));
        QVERIFY(child<QToolButton>(window, "toggleLibrary")->isChecked());
        QVERIFY(child<QToolButton>(window, "toggleQueue")->isChecked());
        // isVisible() is true only when all ancestors are shown too, so the panels can be checked
        // only from here on.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(child<QFrame>(window, "libraryPanel")->isVisible());
        QVERIFY(child<QFrame>(window, "queuePanel")->isVisible());
        // The side panes keep their initial widths; the preview takes the rest.
        const QList<int> sizes = child<QSplitter>(window)->sizes();
        QCOMPARE(sizes.value(0), 220);
        QCOMPARE(sizes.value(2), 245);
        // Of the 1220 pixels, 220 and 245 go to the sides, which leaves 755; the bound of 670
        // allows 85 for handles and margins. value() gives 0 for a missing pane, so a wrong pane
        // count fails here instead of crashing.
        QVERIFY(sizes.value(1) >= 670);
    }

    // A stored index outside the tabs goes to the nearest end: 5 shows tab 1 and -3 shows tab 0.
    void storedTabIsBounded_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("album") << 0 << 0;
        QTest::newRow("visualizations") << 1 << 1;
        QTest::newRow("too large") << 5 << 1;
        QTest::newRow("negative") << -3 << 0;
    }
    void storedTabIsBounded() {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QSettings().setValue("visualization/tab", stored);
        MainWindow window;
        QCOMPARE(child<QTabWidget>(window)->currentIndex(), shown);
    }

    void closingStoresTheWindowStateAndHiddenPanesStayHidden() {
        {
            // The enclosing block destroys this window before the settings are read, so the second
            // window can know its state only from storage.
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            child<QToolButton>(window, "toggleLibrary")->setChecked(false);
            child<QToolButton>(window, "toggleQueue")->setChecked(false);
            child<QTabWidget>(window)->setCurrentIndex(1);
            // close() returns false if the window refuses the close event.
            QVERIFY(window.close());
        }
        QSettings settings;
        // A default-constructed QSettings takes these names from the application, so this pins
        // where the values below are stored.
        QCOMPARE(settings.organizationName(), QString("Studio Arvenna"));
        QCOMPARE(settings.applicationName(), QString("Ondavox"));
        // Geometry and splitter state are opaque byte arrays, so only their presence is checked.
        QVERIFY(!settings.value("window/geometry").toByteArray().isEmpty());
        QVERIFY(!settings.value("window/listeningSplitter").toByteArray().isEmpty());
        QCOMPARE(settings.value("window/libraryVisible").toBool(), false);
        QCOMPARE(settings.value("window/queueVisible").toBool(), false);
        QCOMPARE(settings.value("visualization/tab").toInt(), 1);

        MainWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(!child<QToolButton>(again, "toggleLibrary")->isChecked());
        QVERIFY(!child<QToolButton>(again, "toggleQueue")->isChecked());
        // isHidden() tells that the panel itself was hidden; !isVisible() would also hold if just
        // an ancestor were hidden.
        QVERIFY(child<QFrame>(again, "libraryPanel")->isHidden());
        QVERIFY(child<QFrame>(again, "queuePanel")->isHidden());
        QVERIFY(child<QFrame>(again, "preview")->isVisible());
        QCOMPARE(child<QTabWidget>(again)->currentIndex(), 1);
    }

    void closingEndsTheEventLoopWithExitCodeZero() {
        MainWindow window;
        window.show();
        // The zero timer fires only once exec() is running; closing earlier would leave no event
        // loop to end.
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QCOMPARE(QApplication::exec(), 0);
    }

    void missingMusicFolderIsReported() {
        QSettings().setValue("library/root", "/no/such/folder/for/ondavox");
        MainWindow window;
        QCOMPARE(window.statusBar()->currentMessage(),
                 QString("Saved music folder is not available. Choose a folder."));
    }

    void restoredQueueAndScanMessagesBothReachTheStatusBar() {
        // At start-up the saved music folder is rescanned while the restored
        // queue's message is up: the scan's message comes after it.
        QTemporaryDir library;
        QVERIFY(library.isValid());
        const QString track = library.filePath("01 One.wav");
        QFile file(track);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The track stays empty: for the saved queue and the status messages it is enough that the
        // file exists.
        file.close();
        QSettings().setValue("library/root", library.path());
        QCOMPARE(saveQueueSessionFile(queueSessionPath(), {track}, QString()).status,
                 QueueSessionSave::Status::Saved);

        MainWindow window;
        QStatusBar* bar = window.statusBar();
        const QString restored("Restored queue: 1 tracks. Playback is stopped.");
        const QString scanned("Scan complete. Ctrl/Shift to select tracks or albums.");
        QCOMPARE(bar->currentMessage(), restored);
        QStringList shown;
        // Connected before the wait for the scan, so that no message can slip past. Clearing the
        // bar also emits the signal, with an empty text, which is skipped.
        connect(bar, &QStatusBar::messageChanged, this, [&shown](const QString& message) {
            if (!message.isEmpty())
                shown << message;
        });
        QVERIFY(LibraryTestAccess(window).waitForScan());
        // The scan is over, yet its message must wait and not replace the restored queue's.
        QCOMPARE(bar->currentMessage(), restored);
        // Returns as soon as a message arrives; the 15 seconds are only the upper limit.
        QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 15000));
        // Comparing the whole list also rules out any other message shown in between.
        QCOMPARE(shown, QStringList{scanned});
        QCOMPARE(bar->currentMessage(), scanned);
    }

    void resourcesHaveTheirSizes() {
        const QImage icon(":/icons/ondavox.png");
        QCOMPARE(icon.size(), QSize(256, 256));
        QVERIFY(icon.hasAlphaChannel());
        QCOMPARE(QImage(":/style/spin-up.png").size(), QSize(8, 5));
        QCOMPARE(QImage(":/style/spin-down.png").size(), QSize(8, 5));
        QFile style(":/style/listening-room.qss");
        QVERIFY(style.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(style.readAll());
        // Equal counts catch an unbalanced brace, and the fixed number catches a lost rule. Adding
        // or removing a rule means changing both.
        QCOMPARE(sheet.count('{'), 72);
        QCOMPARE(sheet.count('}'), 72);
        MainWindow window;
        QCOMPARE(window.styleSheet(), sheet);
    }

    void tintedIconKeepsOnlyTheShape() {
        const QColor colour("#f2d8d0");
        const QIcon icon = tintedIcon(QApplication::style(), QStyle::SP_MediaStop, colour);
        const QImage normal = icon.pixmap(32, 32, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(32, 32, QIcon::Disabled).toImage();
        // Also guards the loop below, whose bounds are fixed at 32 by 32 image pixels.
        QCOMPARE(normal.size(), QSize(32, 32));
        int opaque = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor n = normal.pixelColor(x, y);
                // Partly transparent edge pixels are left out, because storing colour together
                // with alpha can round their colour.
                if (n.alpha() < 255)
                    continue;
                ++opaque;
                QCOMPARE(n.rgb(), colour.rgb());
                // The disabled icon has a fixed colour of its own, whatever tint was asked for.
                QCOMPARE(disabled.pixelColor(x, y).rgb(), QColor("#a18c96").rgb());
            }
        }
        // Without this an icon with no opaque pixels would pass, since the loop would have
        // compared nothing.
        QVERIFY(opaque > 20);
        // A transparent corner shows that the shape was tinted, not the whole square.
        QCOMPARE(normal.pixelColor(0, 0).alpha(), 0);
    }
};

ONDAVOX_TEST_MAIN(MainWindowShellTest)
#include "tst_mainwindowshell.moc"
