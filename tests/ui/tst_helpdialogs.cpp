/*
 * Checks what the main window's language, guide, license and about actions show. Each case builds
 * a real MainWindow, arms a ModalCloser on a SeenDialog and then triggers an action. The dialog
 * runs its own event loop inside that call, where the closer's timer records the contents and
 * rejects the dialog; only then does the call return and the case read the record. The closer must
 * therefore exist before the trigger, or the call would never come back. The cases share the
 * stored settings, which are cleared before each one.
 */
#include "tests/support/testenvironment.h"
#include "ui/mainwindow.h"
#include "ui/core/platformsections.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>

namespace {

// What a modal dialog showed before the watcher closed it.
struct SeenDialog {
    bool shown = false;
    QString title;
    QString text;
    QString informative;
    QString document;
    QSize iconSize;
    // Starts true so that a check for false passes only when a text browser was really found and
    // read.
    bool followsLinks = true;
};

// Closes the next modal dialog as soon as it is up, recording what it showed.
// It stops watching when it goes out of scope.
class ModalCloser {
public:
    explicit ModalCloser(SeenDialog& seen) : seen(seen) {
        timer.setInterval(5);
        // No context object is given: the connection ends with its sender, the timer, which is a
        // member and so dies with the captured this.
        QObject::connect(&timer, &QTimer::timeout, [this] { closeIfUp(); });
        timer.start();
    }

private:
    void closeIfUp() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // One closer serves one dialog. Stopping here leaves a later dialog to the next closer.
        timer.stop();
        seen.shown = true;
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.informative = box->informativeText();
            seen.iconSize = box->iconPixmap().size();
        }
        // Searches all descendants. A dialog without a browser leaves document empty and
        // followsLinks true.
        if (auto* browser = modal->findChild<QTextBrowser*>()) {
            seen.document = browser->toPlainText();
            // Either flag counts: openLinks lets the browser navigate itself, openExternalLinks
            // hands links to the desktop.
            seen.followsLinks = browser->openLinks() || browser->openExternalLinks();
        }
        // Ends the dialog's event loop, so the blocked trigger() or key click returns to the test.
        static_cast<QDialog*>(modal)->reject();
    }

    // Only a reference: the record must outlive the closer, so each case declares it first.
    SeenDialog& seen;
    QTimer timer;
};

// Matches the whole text, mnemonic ampersand included ("User &guide"), and returns the first hit.
// A missing action aborts the test program, so callers use the result unchecked.
QAction* action(QWidget& window, const QString& text) {
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text)
            return a;
    qFatal("no action %s", qPrintable(text));
}

// Passes the expected page through a QTextBrowser as well, so that both sides of a comparison have
// had the same conversion to plain text. HTML pages first lose the parts for other platforms.
QString plainResource(const QString& name) {
    QFile file(":/docs/" + name);
    file.open(QIODevice::ReadOnly);
    QTextBrowser browser;
    const QString html = QString::fromUtf8(file.readAll());
    browser.setHtml(name.endsWith(".html")
                        ? PlatformSections::keep(html, PlatformSections::current())
                        : html);
    return browser.toPlainText();
}

} // namespace

class HelpDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void anUnknownStoredLanguageChecksEnglish() {
        QSettings().setValue("ui/language", "de");
        MainWindow window;
        QVERIFY(action(window, "English")->isChecked());
        SeenDialog seen;
        ModalCloser closer(seen);
        // English is already checked, but the stored value is "de", so choosing it still counts as
        // a change: the notice appears and "en" is stored.
        action(window, "English")->trigger();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QString("Language"));
        QCOMPARE(seen.text, QString("The language will change when you restart Ondavox."));
        QCOMPARE(QSettings().value("ui/language").toString(), QString("en"));
    }

    void choosingTheStoredLanguageShowsNothing() {
        QSettings().setValue("ui/language", "it");
        MainWindow window;
        QVERIFY(action(window, "Italiano")->isChecked());
        SeenDialog seen;
        ModalCloser closer(seen);
        action(window, "Italiano")->trigger();
        // Leaves the 5 ms timer several ticks to catch a dialog that would open after trigger()
        // has returned.
        QTest::qWait(50);
        QVERIFY(!seen.shown);
        QApplication::processEvents();
    }

    void theGuideFollowsTheLanguageLoadedAtStart() {
        MainWindow window;
        SeenDialog language;
        ModalCloser languageCloser(language);
        // Stores "it" while this window goes on in English, so the guide below must still be the
        // English page.
        action(window, "Italiano")->trigger();
        QCOMPARE(QSettings().value("ui/language").toString(), QString("it"));

        SeenDialog guide;
        // The first closer stopped at the language notice, so this one alone sees the guide.
        ModalCloser guideCloser(guide);
        action(window, "User &guide")->trigger();
        QVERIFY(guide.shown);
        QCOMPARE(guide.title, QString("Ondavox user guide"));
        QCOMPARE(guide.document, plainResource("help_en.html"));
        QVERIFY(!guide.followsLinks);
    }

    void f1OpensTheGuideFromAnywhere() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit* someField = window.findChild<QLineEdit*>();
        someField->setFocus();
        SeenDialog guide;
        ModalCloser guideCloser(guide);
        // The key goes to a focused text field, not to the window, to show that the shortcut works
        // from inside an input.
        QTest::keyClick(someField, Qt::Key_F1);
        QVERIFY(guide.shown);
        QCOMPARE(guide.title, QString("Ondavox user guide"));
    }

    // The program's own terms whole, then the third-party notices.
    void licenseIsPlainTextFollowedByTheNotices() {
        MainWindow window;
        SeenDialog seen;
        ModalCloser closer(seen);
        action(window, "&Freeware license")->trigger();
        QCOMPARE(seen.title, QString("Freeware license"));
        QFile file(":/docs/LICENSE.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QFile notices(":/docs/THIRD-PARTY-NOTICES.txt");
        QVERIFY(notices.open(QIODevice::ReadOnly));
        // Exact equality also shows that the text is not read as HTML, which would fold its line
        // breaks and spaces.
        QCOMPARE(seen.document, QString::fromUtf8(file.readAll()) + "\n\n" +
                                    QString::fromUtf8(notices.readAll()));
        // The comparison above would pass with incomplete notices too, so the names that must
        // appear are checked separately.
        for (const char* component : {"Qt 5.15", "FFTW", "Eigen", "nanoflann"})
            QVERIFY2(seen.document.contains(component), component);
        QVERIFY(seen.document.contains("GPL-2.0-or-later"));
    }

    void aboutNamesVersionQtAndPlatform() {
        MainWindow window;
        SeenDialog seen;
        ModalCloser closer(seen);
        action(window, "&About Ondavox")->trigger();
        QCOMPARE(seen.title, QString("About Ondavox"));
        QVERIFY(seen.text.startsWith("Ondavox 1.0.0\n"));
        // split() keeps empty parts: description, blank line and system line give three entries,
        // the middle one empty.
        const QStringList lines = seen.informative.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("Local music player and audio visualizations."));
        QVERIFY(lines[1].isEmpty());
        // qVersion() is the Qt library loaded at run time, not the one compiled against.
        QVERIFY(lines[2].contains(QString::fromLatin1(qVersion())));
        QVERIFY(lines[2].contains(QSysInfo::prettyProductName()));
        QCOMPARE(seen.iconSize, QSize(96, 96));
    }
};

ONDAVOX_TEST_MAIN(HelpDialogsTest)
#include "tst_helpdialogs.moc"
