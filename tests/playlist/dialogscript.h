#pragma once

#include <functional>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Answers the modal dialogs the window opens, one step per dialog in the order
// they appear, and records what each one showed. A dialog without a step left
// is recorded as unexpected and closed, so a wrong path fails instead of hanging.
class DialogScript {
public:
    struct Shown {
        QString kind;                  // "file", "warning", "information", "question", "other"
        QString title;                 // window title
        QString text;                  // message text; for a file dialog its name filters
        QString folder;                // file dialog: the folder it opened in
        QString proposed;              // file dialog: the file name it proposed
        bool insideFileDialog = false; // a box raised by the file dialog itself
        bool expected = true;
    };

    DialogScript() {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] { look(); });
        poll.start();
    }

    // The next file dialog gets this path typed in and is accepted; then
    // afterAccept runs, before the window sees the chosen name.
    DialogScript& chooseFile(const QString& path, std::function<void()> afterAccept = {}) {
        steps.append({Step::File, path, QMessageBox::NoButton, std::move(afterAccept)});
        return *this;
    }
    DialogScript& cancelFile() {
        steps.append({Step::CancelFile, QString(), QMessageBox::NoButton, {}});
        return *this;
    }
    // The next message box gets this button pressed.
    DialogScript& press(QMessageBox::StandardButton button) {
        steps.append({Step::Box, QString(), button, {}});
        return *this;
    }

    const QList<Shown>& shown() const { return seen; }
    bool allStepsTaken() const { return steps.isEmpty(); }

    // The boxes shown, as "kind|title|text" lines, file dialogs left out.
    QStringList boxes() const {
        QStringList out;
        for (const Shown& s : seen) {
            if (s.kind != QLatin1String("file"))
                out << s.kind + QLatin1Char('|') + s.title + QLatin1Char('|') + s.text;
        }
        return out;
    }

private:
    struct Step {
        enum Kind { File, CancelFile, Box } kind;
        QString path;
        QMessageBox::StandardButton button;
        std::function<void()> afterAccept;
    };

    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled)
            return;
        handled = modal;
        Shown s;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            s.kind = QStringLiteral("file");
            s.title = dialog->windowTitle();
            s.text = dialog->nameFilters().join(QStringLiteral(";;"));
            s.folder = dialog->directory().absolutePath();
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                s.proposed = edit->text();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            switch (box->icon()) {
            case QMessageBox::Warning:
                s.kind = QStringLiteral("warning");
                break;
            case QMessageBox::Information:
                s.kind = QStringLiteral("information");
                break;
            case QMessageBox::Question:
                s.kind = QStringLiteral("question");
                break;
            default:
                s.kind = QStringLiteral("other");
            }
            s.title = box->windowTitle();
            s.text = box->text();
            s.insideFileDialog = qobject_cast<QFileDialog*>(box->parentWidget()) != nullptr;
        } else {
            s.kind = QStringLiteral("other");
            s.title = modal->windowTitle();
        }
        const bool fits = !steps.isEmpty() &&
                          (s.kind == QLatin1String("file")) == (steps.first().kind != Step::Box);
        s.expected = fits;
        seen.append(s);
        const Step step =
            fits ? steps.takeFirst() : Step{Step::CancelFile, QString(), QMessageBox::NoButton, {}};
        // Answered from a fresh event, so that a box the answer raises (the
        // file dialog's own overwrite question) is seen by the next poll.
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, [target, step] {
            if (!target)
                return;
            if (auto* dialog = qobject_cast<QFileDialog*>(target.data())) {
                if (step.kind == Step::File) {
                    dialog->selectFile(step.path);
                    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        edit->setText(step.path);
                    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
                    if (step.afterAccept && dialog->result() == QDialog::Accepted)
                        step.afterAccept();
                } else {
                    dialog->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(target.data())) {
                QAbstractButton* button =
                    step.kind == Step::Box ? box->button(step.button) : nullptr;
                if (button)
                    button->click();
                else
                    box->close();
            } else {
                target->close();
            }
        });
    }

    QTimer poll;
    QList<Step> steps;
    QList<Shown> seen;
    QPointer<QWidget> handled;
};
