// The window's dark scheme reaches what the style sheet alone leaves to the
// palette: the file dialogs it opens (Qt's own, as on a desktop without a
// platform theme), its message boxes and text dialogs, the branch area of a
// selected library row, and the artwork full-screen button's icon.

#include "playlist/core/queuesession.h"
#include "tests/library/librarytestaccess.h"
#include "tests/player/playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>

namespace {

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// What a grab shows: its most frequent colour (the background) and its
// lightest pixel (the text, on a dark background).
struct GrabColours {
    QColor background;
    int lightest = 0;
};

GrabColours coloursOf(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    QHash<QRgb, int> counts;
    GrabColours out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y) | 0xff000000u;
            ++counts[rgb];
            out.lightest = qMax(out.lightest, QColor(rgb).lightness());
        }
    }
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            out.background = QColor(it.key());
        }
    }
    return out;
}

// Light text on a dark ground, both in the palette the widget paints with
// and in what it painted. Returns an explanation, empty when readable.
QString unreadable(QWidget* widget) {
    const QString name = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                         widget->objectName();
    const QPalette palette = widget->palette();
    const bool textField =
        qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QLineEdit*>(widget);
    const QPalette::ColorRole ground = textField ? QPalette::Base : QPalette::Window;
    const QPalette::ColorRole text = textField ? QPalette::Text : QPalette::WindowText;
    if (palette.color(ground).lightness() > 70 || palette.color(text).lightness() < 180)
        return name + QStringLiteral(": palette ground %1, text %2")
                          .arg(palette.color(ground).name(), palette.color(text).name());
    QWidget* painted = widget;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        painted = area->viewport();
    const GrabColours colours = coloursOf(painted);
    // Without any font (the offscreen platform under Wine finds none) no text
    // is painted: then the palette's text colour above is all there is to judge.
    const bool paintsText = !QFontDatabase().families().isEmpty();
    if (colours.background.lightness() > 70 || (paintsText && colours.lightest < 180))
        return name + QStringLiteral(": painted ground %1, lightest %2")
                          .arg(colours.background.name())
                          .arg(colours.lightest);
    return QString();
}

// The shown item views and text fields of a dialog, and the dialog itself.
QStringList unreadableParts(QWidget* dialog) {
    QStringList out;
    const QString own = unreadable(dialog);
    if (!own.isEmpty())
        out << own;
    QList<QWidget*> parts;
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        parts << view;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        parts << edit;
    for (QPlainTextEdit* edit : dialog->findChildren<QPlainTextEdit*>())
        parts << edit;
    for (QTextBrowser* browser : dialog->findChildren<QTextBrowser*>())
        parts << browser;
    for (QWidget* part : parts) {
        // Combo box pop-ups and hidden views are not on screen.
        if (!part->isVisible() || part->window() != dialog)
            continue;
        const QString why = unreadable(part);
        if (!why.isEmpty())
            out << why;
    }
    return out;
}

// Inspects the modal dialogs that come up, one after the other, and closes
// each; `opens` may open a further dialog from the one that is up.
class ModalInspector {
public:
    ModalInspector() {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this] { look(); });
        poll.start();
    }
    std::function<void(QWidget*)> opens; // called once, on the first dialog
    QStringList titles;
    QStringList problems;

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (seen.contains(modal)) { // the opener, up again: done with it too
            modal->close();
            return;
        }
        seen << modal;
        titles << modal->windowTitle();
        QCoreApplication::processEvents(); // let it lay out and paint once
        for (const QString& problem : unreadableParts(modal))
            problems << modal->windowTitle() + QStringLiteral(": ") + problem;
        if (opens) {
            auto open = std::move(opens);
            opens = nullptr;
            QPointer<QWidget> opener = modal;
            QTimer::singleShot(0, [open, opener] {
                if (opener)
                    open(opener);
            });
            return;
        }
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, [target] {
            if (target)
                target->close();
        });
    }
    QTimer poll;
    QList<QPointer<QWidget>> seen;
};

QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text || button->accessibleName() == text)
            return button;
    }
    qFatal("no button %s", qPrintable(text));
}

// Shows the window with the library of this folder scanned.
bool showWithLibrary(MainWindow& window, const QString& root) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    LibraryTestAccess library(window);
    library.startScan(root);
    return library.waitForScan();
}

// A menu entry of the window with this text, else its button.
void openFrom(QWidget& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    buttonNamed(&window, text)->click();
}

} // namespace

class DarkSchemeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dialogsAreDark_data();
    void dialogsAreDark();
    void selectedRowBranchHasSelectionColour();
    void artworkFullScreenIconStandsOut();

private:
    QString albumTrack() const { return dir.filePath(QStringLiteral("Album/Disc/01 One.wav")); }
    QTemporaryDir dir;
};

void DarkSchemeTest::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Album/Disc")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Other")));
    QImage cover(80, 60, QImage::Format_RGB32);
    cover.fill(QColor(40, 120, 200));
    QVERIFY(cover.save(dir.filePath(QStringLiteral("Album/Disc/cover.jpg"))));
    QVERIFY(touch(albumTrack()));
    QVERIFY(touch(dir.filePath(QStringLiteral("Album/Disc/02 Two.wav"))));
    QVERIFY(touch(dir.filePath(QStringLiteral("Other/03 Three.mp3"))));
    QVERIFY(touch(dir.filePath(QStringLiteral("list.m3u8"))));
}

void DarkSchemeTest::init() {
    QSettings().clear();
    QFile::remove(queueSessionPath());
    // The file dialogs open in the library and playlist folders, which hold
    // entries to draw.
    QSettings().setValue(QStringLiteral("playlist/lastFolder"), dir.path());
}

void DarkSchemeTest::dialogsAreDark_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("Browse") << "Browse..." << QStringList{"Choose music library"};
    QTest::newRow("Load playlist") << "Load playlist..." << QStringList{"Open playlist"};
    QTest::newRow("Save playlist") << "Save playlist..." << QStringList{"Save playlist"};
    QTest::newRow("log and its save dialog")
        << "Playback log..." << QStringList{"Playback diagnostics", "Save playback log"};
    QTest::newRow("user guide") << "User &guide" << QStringList{"Ondavox user guide"};
    QTest::newRow("licence") << "&Freeware license" << QStringList{"Freeware license"};
    QTest::newRow("about") << "&About Ondavox" << QStringList{"About Ondavox"};
    QTest::newRow("language message box") << "Italiano" << QStringList{"Language"};
}

void DarkSchemeTest::dialogsAreDark() {
    QFETCH(QString, opener);
    QFETCH(QStringList, titles);
    QSettings().setValue(QStringLiteral("library/root"), dir.path());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LibraryTestAccess library(window);
    QVERIFY(library.waitForScan());
    PlayerTestAccess player(window);
    player.appendToQueue({albumTrack()});
    player.appendLog(QStringLiteral("an entry"));

    ModalInspector inspector;
    if (titles.size() > 1) // the log dialog's own file dialog
        inspector.opens = [](QWidget* log) { buttonNamed(log, "Save log...")->click(); };
    openFrom(window, opener);
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 5000));
    QCOMPARE(inspector.titles, titles);
    QVERIFY2(inspector.problems.isEmpty(), qPrintable(inspector.problems.join('\n')));
}

void DarkSchemeTest::selectedRowBranchHasSelectionColour() {
    MainWindow window;
    QVERIFY(showWithLibrary(window, dir.path()));
    LibraryTestAccess library(window);
    QTreeWidget* tree = library.tree();
    tree->expandAll();
    QTreeWidgetItem* track = library.item(QStringLiteral("Album/Disc/01 One.wav"));
    QVERIFY(track);
    tree->clearSelection();
    track->setSelected(true);
    QCoreApplication::processEvents();

    // The branch area is the indentation left of the item's own rectangle.
    const QRect row = tree->visualItemRect(track);
    QVERIFY(row.left() > 20);
    const QImage image = tree->viewport()->grab().toImage();
    const QColor selection(QStringLiteral("#64433f"));
    for (int x : {2, row.left() / 2, row.left() - 3})
        QCOMPARE(image.pixelColor(x, row.center().y()).name(), selection.name());
    QCOMPARE(image.pixelColor(row.left() + 2, row.center().y()).name(), selection.name());

    // A selected folder keeps its expand indicator on that ground.
    QTreeWidgetItem* folder = library.item(QStringLiteral("Album/Disc"));
    tree->clearSelection();
    folder->setSelected(true);
    QCoreApplication::processEvents();
    const QRect folderRow = tree->visualItemRect(folder);
    const QImage folderImage = tree->viewport()->grab().toImage();
    QCOMPARE(folderImage.pixelColor(2, folderRow.center().y()).name(), selection.name());
    int indicator = 0;
    for (int x = folderRow.left() - tree->indentation(); x < folderRow.left(); ++x) {
        for (int y = folderRow.top(); y <= folderRow.bottom(); ++y)
            indicator += folderImage.pixelColor(x, y).lightness() > 120;
    }
    QVERIFY(indicator > 3);
}

void DarkSchemeTest::artworkFullScreenIconStandsOut() {
    MainWindow window;
    QVERIFY(showWithLibrary(window, dir.path()));
    LibraryTestAccess library(window);
    // A single selected track with nothing playing shows its album.
    library.item(QStringLiteral("Album/Disc/01 One.wav"))->setSelected(true);
    QPushButton* fullScreen = buttonNamed(&window, "Full screen");
    QVERIFY(QTest::qWaitFor([&] { return fullScreen->isEnabled(); }, 3000));
    QPushButton* refresh = buttonNamed(&window, "Refresh");
    QVERIFY(refresh->isEnabled());

    // The icon's lightest pixel against the button's own ground, as for the
    // refresh button beside it, which is enabled too.
    const auto contrast = [](QPushButton* button) {
        const GrabColours colours = coloursOf(button);
        return colours.lightest - colours.background.lightness();
    };
    QVERIFY2(contrast(fullScreen) >= contrast(refresh) - 20,
             qPrintable(QStringLiteral("full screen %1, refresh %2")
                            .arg(contrast(fullScreen))
                            .arg(contrast(refresh))));
}

ONDAVOX_TEST_MAIN(DarkSchemeTest)
#include "tst_darkscheme.moc"
