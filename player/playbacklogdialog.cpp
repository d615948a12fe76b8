#include "player/playbacklogdialog.h"

#include "player/core/playbacklog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

PlaybackLogDialog::PlaybackLogDialog(std::function<QString()> contentSource, QWidget* parent)
    : QDialog(parent), content(std::move(contentSource)) {
    setWindowTitle(tr("Playback diagnostics"));
    resize(850, 460);
    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(tr("Local session log (last 1000 entries). Refresh after "
                                "reproducing the error. Paths are included."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFont(QStringLiteral("Consolas"), 10));
    layout->addWidget(view, 1);

    auto* buttons = new QHBoxLayout;
    auto* refreshButton = new QPushButton(tr("Refresh"), this);
    auto* copyButton = new QPushButton(tr("Copy all"), this);
    auto* saveButton = new QPushButton(tr("Save log..."), this);
    auto* closeButton = new QPushButton(tr("Close"), this);
    buttons->addWidget(refreshButton);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(copyButton, &QPushButton::clicked, this, [this] { copyAll(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveLog(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void PlaybackLogDialog::refresh() {
    snapshot = content();
    view->setPlainText(snapshot);
    // The newest entries are at the end: keep them in view. The cursor goes
    // to the start of the last line, not its end: the view scrolls the cursor
    // into sight when it is first shown, and lines start with their
    // timestamps, which a long last line's tail would push out of sight.
    view->moveCursor(QTextCursor::End);
    view->moveCursor(QTextCursor::StartOfLine);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(0);
}

void PlaybackLogDialog::copyAll() {
    refresh();
    QApplication::clipboard()->setText(text());
}

void PlaybackLogDialog::saveLog() {
    refresh();
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save playback log"), QStringLiteral("Ondavox_playback.log"),
        tr("Log files (*.log);;Text files (*.txt)"));
    if (!fileName.isEmpty())
        saveTo(fileName);
}

bool PlaybackLogDialog::saveTo(const QString& fileName) {
    QString error;
    if (writeUtf8TextFile(fileName, text(), &error))
        return true;
    QMessageBox::warning(this, tr("Save failed"), error);
    return false;
}

QString PlaybackLogDialog::text() const {
    // The snapshot itself: the view's plain text turns no-break spaces and line
    // separators of file names into spaces and line feeds.
    return snapshot;
}
