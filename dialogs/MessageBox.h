#pragma once
// Every message box and file dialog of the program goes through here. Tests queue the
// answers they want (like an operator clicking); with the guard switched on, a box that no
// test expected is not shown at all: it is recorded and answered with its escape button,
// so a test can never hang on it.
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace MessageBox {
using Button = QMessageBox::StandardButton;
using Buttons = QMessageBox::StandardButtons;

Button information(QWidget *parent, const QString &title, const QString &text, Buttons buttons = QMessageBox::Ok,
                   Button defaultButton = QMessageBox::NoButton);
Button warning(QWidget *parent, const QString &title, const QString &text, Buttons buttons = QMessageBox::Ok,
               Button defaultButton = QMessageBox::NoButton);
Button critical(QWidget *parent, const QString &title, const QString &text, Buttons buttons = QMessageBox::Ok,
                Button defaultButton = QMessageBox::NoButton);
Button question(QWidget *parent, const QString &title, const QString &text,
                Buttons buttons = QMessageBox::Yes | QMessageBox::No, Button defaultButton = QMessageBox::NoButton);

// Runs a box built by the caller (own buttons, check box) and returns the button that
// closed it (nullptr when it was closed otherwise). Use this instead of box.exec().
QAbstractButton *exec(QMessageBox &box);

// --- for tests ---
// The next box is answered with `button` without being shown.
void setNextAnswer(Button button);
// The next box is handed to `answer`, which may tick its check box and returns the button
// to press (nullptr: the escape button). The box is not shown.
void setNextHandler(std::function<QAbstractButton *(QMessageBox &)> answer);
// With the guard on, a box that finds no queued answer is not shown but recorded and
// answered with its escape button (or Cancel/No/Ok, in that order).
void setTestGuard(bool on);
// Boxes answered so far, as "title | text", oldest first; and those that nobody expected.
QStringList shown();
QStringList unexpected();
// Drops the answers that no box has taken yet and returns how many there were.
int dropUnusedAnswers();
void clearRecord();
} // namespace MessageBox

namespace FileDialog {
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString(), QFileDialog::Options options = {});
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString(), QFileDialog::Options options = {});
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString(),
                             QFileDialog::Options options = QFileDialog::ShowDirsOnly);

// --- for tests ---
// The next file dialog returns `path` without being shown (an empty path: cancelled).
void setNextFileName(const QString &path);
// With the guard on, a file dialog without a queued answer is not shown but recorded and
// answered as cancelled.
void setTestGuard(bool on);
// Dialogs answered so far, as "caption | filter", oldest first; and those that nobody expected.
QStringList shown();
QStringList unexpected();
// Drops the answers that no dialog has taken yet and returns how many there were.
int dropUnusedAnswers();
void clearRecord();
} // namespace FileDialog
