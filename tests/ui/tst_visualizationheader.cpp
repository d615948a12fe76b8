// The visualization header without playback: its stored settings, the row it
// builds, and "Next view" walking the cycle while nothing is armed.

#include "headertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QSettings>

// Most of what is checked here is read in the MainWindow constructor, so a test has to write its
// settings before it creates the window; a later write would not show in the controls.
class VisualizationHeaderTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so no row sees what the last one stored.
    // queue/restore has to be written as false because a missing key counts as true and would make
    // the window restore a queue.
    void init() {
        QSettings settings;
        settings.clear();
        settings.setValue("queue/restore", false);
    }

    void storedSecondsAreBounded_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("loaded");
        // An invalid variant is never written, so this row loads the default of 15 for a missing
        // key.
        QTest::newRow("absent") << QVariant() << 15;
        QTest::newRow("300") << QVariant(300) << 120;
        QTest::newRow("1") << QVariant(1) << 5;
        QTest::newRow("-7") << QVariant(-7) << 5;
        QTest::newRow("45") << QVariant(45) << 45;
        QTest::newRow("120") << QVariant(120) << 120;
        // Text that is no number converts to 0, which the lower bound then raises to 5.
        QTest::newRow("not a number") << QVariant("soon") << 5;
    }
    void storedSecondsAreBounded() {
        QFETCH(QVariant, stored);
        QFETCH(int, loaded);
        if (stored.isValid())
            QSettings().setValue("visualization/autoSeconds", stored);
        MainWindow window;
        HeaderTestAccess w(window);
        QCOMPARE(w.autoSeconds()->value(), loaded);
        // The enabled flag is absent in each row, so AUTO has to start unchecked.
        QVERIFY(!w.autoCheck()->isChecked());
    }

    void autoSettingsRoundTrip() {
        QSettings().setValue("visualization/autoEnabled", true);
        {
            MainWindow window;
            HeaderTestAccess w(window);
            QVERIFY(w.autoCheck()->isChecked());
            // Checked, but nothing plays: nothing is armed.
            QVERIFY(!w.autoTimer()->isActive());
            w.autoCheck()->setChecked(false);
            w.autoSeconds()->setValue(33);
            // Closing is what saves: closeEvent() writes the settings, while destroying the window
            // alone would not. The block ends this window before the values are read back.
            window.close();
        }
        QSettings settings;
        QCOMPARE(settings.value("visualization/autoEnabled").toBool(), false);
        QCOMPARE(settings.value("visualization/autoSeconds").toInt(), 33);
        MainWindow window;
        HeaderTestAccess w(window);
        QVERIFY(!w.autoCheck()->isChecked());
        QCOMPARE(w.autoSeconds()->value(), 33);
    }

    void headerRowHoldsItsControlsInOrder() {
        MainWindow window;
        HeaderTestAccess w(window);
        QCOMPARE(w.autoCheck()->text(), QStringLiteral("AUTO"));
        QCOMPARE(w.autoSeconds()->suffix(), QStringLiteral(" s"));
        QCOMPARE(w.autoSeconds()->minimum(), 5);
        QCOMPARE(w.autoSeconds()->maximum(), 120);
        QCOMPARE(w.nextViewButton()->text(), QStringLiteral("Next view"));
        QCOMPARE(w.fullScreenButton()->text(), QStringLiteral("F11"));
        QCOMPARE(w.fullScreenButton()->accessibleName(), QStringLiteral("Full screen (F11)"));
        QVERIFY(!w.escShortcut()->isEnabled());
        QVERIFY(w.autoTimer()->isSingleShot());

        QWidget* parent = w.autoCheck()->parentWidget();
        QHBoxLayout* row = nullptr;
        // The row is a layout nested in the pane's own layout, so it is found by a recursive
        // search. indexOf() gives -1 for a layout that does not hold the check box directly.
        for (QHBoxLayout* layout : parent->findChildren<QHBoxLayout*>()) {
            if (layout->indexOf(w.autoCheck()) >= 0)
                row = layout;
        }
        QVERIFY(row);
        QCOMPARE(row->spacing(), 5);
        QCOMPARE(row->count(), 5);
        QCOMPARE(row->itemAt(0)->widget(), w.autoCheck());
        QCOMPARE(row->itemAt(1)->widget(), w.autoSeconds());
        QCOMPARE(row->itemAt(2)->widget(), w.nextViewButton());
        // The stretch counts as an item too, which makes five items for four widgets.
        QVERIFY(row->itemAt(3)->spacerItem());
        QCOMPARE(row->itemAt(4)->widget(), w.fullScreenButton());
    }

    void nextViewWalksTheCycle_data() {
        QTest::addColumn<bool>("picture");
        // Holds the view expected after each click. Nine clicks go past the end of the cycle: with
        // a picture 6 is followed by the Album tab and then 0, without one 6 leads straight to 0.
        QTest::addColumn<QList<int>>("shown");
        // -1 stands for the Album tab.
        QTest::newRow("with a picture") << true << QList<int>{0, 1, 2, 3, 4, 5, 6, -1, 0};
        QTest::newRow("without a picture") << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 0, 1};
    }
    void nextViewWalksTheCycle() {
        QFETCH(bool, picture);
        QFETCH(QList<int>, shown);
        QTemporaryDir dir;
        if (picture) {
            // Only the cover is written to disk. The track named below is never created, as its
            // folder is all the picture needs.
            QImage cover(32, 32, QImage::Format_RGB32);
            cover.fill(Qt::darkMagenta);
            QVERIFY(cover.save(dir.filePath("folder.png")));
        }
        MainWindow window;
        HeaderTestAccess w(window);
        // With AUTO off an idle timer would prove nothing, so it is on while the clicks are made.
        w.autoCheck()->setChecked(true);
        w.albumView()->setTrack(dir.filePath("track.mp3"));
        QCOMPARE(w.albumView()->hasImage(), picture);
        QCOMPARE(w.shownView(), -1);
        for (int view : shown) {
            w.nextViewButton()->click();
            QCOMPARE(w.shownView(), view);
            QVERIFY(!w.autoTimer()->isActive());
        }
    }
};

ONDAVOX_TEST_MAIN(VisualizationHeaderTest)
#include "tst_visualizationheader.moc"
