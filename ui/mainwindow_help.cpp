// Help, about, licence and language dialogs: MainWindow operations.
#include "ui/mainwindow.h"

#include "ui/core/platformsections.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The licence document: the program's own terms, then the components it is
// built with and their licences.
QStringList documentParts(const QString& fileName) {
    // The order here is the order of reading: showDocument joins the parts in sequence, so the
    // program's own terms come before the notices. Any other name yields a list of just itself.
    if (fileName == QLatin1String("LICENSE.txt"))
        return {fileName, QStringLiteral("THIRD-PARTY-NOTICES.txt")};
    return {fileName};
}

} // namespace

void MainWindow::connectHelp() {
    // A missing setting counts as English, and so does any stored value other than "it", so
    // exactly one of the two actions gets checked here.
    const bool italianStored =
        QSettings().value(QStringLiteral("ui/language"), QStringLiteral("en")).toString() ==
        QLatin1String("it");
    (italianStored ? italianAction : englishAction)->setChecked(true);
    // QAction emits triggered when the user activates it, not on setChecked, so the initial check
    // above stores nothing and shows no message.
    connect(englishAction, &QAction::triggered, this,
            [this] { setLanguage(QStringLiteral("en")); });
    connect(italianAction, &QAction::triggered, this,
            [this] { setLanguage(QStringLiteral("it")); });

    // The guide follows the language loaded at start-up, not a later choice.
    italianGuide = tr("Music library") != QLatin1String("Music library");
    connect(userGuideAction, &QAction::triggered, this, [this] { showUserGuide(); });
    connect(licenseAction, &QAction::triggered, this,
            [this] { showDocument(tr("Freeware license"), QStringLiteral("LICENSE.txt")); });
    connect(aboutAction, &QAction::triggered, this, [this] { showAbout(); });
}

// Stores the choice for the next start; the texts already on screen stay as they are. The
// comparison uses the same "en" default as connectHelp: with nothing stored, choosing English
// returns silently, while choosing Italian writes "it" and shows the message.
void MainWindow::setLanguage(const QString& code) {
    QSettings settings;
    if (settings.value(QStringLiteral("ui/language"), QStringLiteral("en")).toString() == code)
        return;
    settings.setValue(QStringLiteral("ui/language"), code);
    QMessageBox::information(this, tr("Language"),
                             tr("The language will change when you restart Ondavox."));
}

// Runs modally and returns once the dialog is closed. The dialog lives on the stack and owns its
// layout, browser and buttons, so they go with it.
void MainWindow::showDocument(const QString& title, const QString& fileName) {
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.resize(780, 650);
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    // The guide is local documentation: links are shown, never followed.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    layout->addWidget(browser, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    // The Close button has the reject role, so the box emits rejected for it, never accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    QStringList contents;
    for (const QString& part : documentParts(fileName)) {
        QFile file(QStringLiteral(":/docs/") + part);
        // A part that cannot be opened is skipped and the others are still shown; if none opens,
        // the browser stays empty.
        if (file.open(QIODevice::ReadOnly))
            contents.append(QString::fromUtf8(file.readAll()));
    }
    // The extension picks the format. HTML is first reduced by PlatformSections for the current
    // platform; plain text parts are separated by a blank line.
    if (!contents.isEmpty()) {
        if (fileName.endsWith(QLatin1String(".html")))
            browser->setHtml(PlatformSections::keep(contents.join(QString()),
                                                    PlatformSections::current()));
        else
            browser->setPlainText(contents.join(QStringLiteral("\n\n")));
    }
    dialog.exec();
}

// italianGuide is set once in connectHelp, so switching the language in the menu leaves the guide
// unchanged until a restart.
void MainWindow::showUserGuide() {
    showDocument(tr("Ondavox user guide"),
                 italianGuide ? QStringLiteral("help_it.html") : QStringLiteral("help_en.html"));
}

// qVersion() gives the Qt library loaded at run time, which can differ from the one compiled
// against. Both values go into one arg() call, so a percent sign in the first is not taken for a
// placeholder.
void MainWindow::showAbout() {
    QMessageBox box(this);
    box.setWindowTitle(tr("About Ondavox"));
    box.setIconPixmap(QIcon(QStringLiteral(":/icons/ondavox.png")).pixmap(96, 96));
    box.setText(QStringLiteral("Ondavox ") + QCoreApplication::applicationVersion() +
                QLatin1Char('\n') + tr("Made by Studio Arvenna. Freeware."));
    // Name the system it actually runs on.
    box.setInformativeText(
        tr("Local music player and audio visualizations.") + QLatin1Char('\n') + QLatin1Char('\n') +
        tr("Qt %1 on %2").arg(QString::fromLatin1(qVersion()), QSysInfo::prettyProductName()));
    box.exec();
}
