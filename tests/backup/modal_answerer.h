#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace vexa::test {

// Answers the message boxes and file dialogs that the windows open and wait for, keeping what
// they showed: a message box gets `failureAnswer` where it offers that button and OK otherwise,
// every file dialog is given `fileToChoose` or cancelled when it is empty.
class ModalAnswerer {
public:
    ModalAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }

    QStringList messages;
    QMessageBox::StandardButton failureAnswer = QMessageBox::Ignore;
    QString fileToChoose;
    QString dialogFolder;
    QStringList dialogSelection;

private:
    void answer() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) {
                continue;
            }
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                messages.append(box->text());
                if (QAbstractButton* button = box->button(failureAnswer)) {
                    button->click();
                } else {
                    box->done(QMessageBox::Ok);
                }
            } else if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
                dialogFolder = dialog->directory().absolutePath();
                dialogSelection = dialog->selectedFiles();
                if (fileToChoose.isEmpty()) {
                    dialog->reject();
                } else {
                    // Typed rather than selected: a selection waits for the dialog's folder
                    // listing, which a busy machine may not have finished yet.
                    if (auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                        typed->setText(fileToChoose);
                    } else {
                        dialog->selectFile(fileToChoose);
                    }
                    static_cast<QDialog*>(dialog)->accept();  // public in QDialog
                }
            }
        }
    }

    QTimer timer_;
};

}  // namespace vexa::test
