/*
 * Gives message boxes and file dialogs one point where a prepared answer can replace the real
 * window. The four convenience functions build a QMessageBox and pass it to exec(), which tries
 * the queue, then the guard, then the real box; the file functions take the same path through
 * testAnswer(). Boxes and file dialogs have separate queues, guards and records. These live as
 * long as the process and carry over from one test to the next until they are cleared. Nothing
 * locks them, so calls belong on the GUI thread.
 */
#include "dialogs/MessageBox.h"

#include <QAbstractButton>
#include <QDebug>
#include <QQueue>

namespace {
using Answer = std::function<QAbstractButton *(QMessageBox &)>;

// Answers are taken first in, first out. Only boxes answered without a window enter shown; a box
// really displayed leaves no record. An entry in unexpected is in shown too.
struct BoxState {
    QQueue<Answer> answers;
    bool guard = false;
    QStringList shown;
    QStringList unexpected;
};
BoxState &boxState()
{
    static BoxState s;
    return s;
}

QString describe(const QMessageBox &box)
{
    return box.windowTitle() + QStringLiteral(" | ") + box.text();
}

// The button a box would take when closed with Escape.
QAbstractButton *escapeOf(QMessageBox &box)
{
    // An escape button set by the caller wins over the search below.
    if (box.escapeButton())
        return box.escapeButton();
    // The first match counts, so a box with Yes and No yields No. Ok comes last and is taken only
    // when none of the declining buttons exists.
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close, QMessageBox::Ok})
        if (QAbstractButton *button = box.button(b))
            return button;
    const auto buttons = box.buttons();
    // Reached by boxes that have only custom or other standard buttons; a box without buttons
    // gives null.
    return buttons.isEmpty() ? nullptr : buttons.last();
}

MessageBox::Button standardRun(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                               MessageBox::Buttons buttons, MessageBox::Button defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the choice of the default to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    QAbstractButton *clicked = MessageBox::exec(box);
    // A null result, meaning that no button was pressed, becomes NoButton for the caller.
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

// The counterpart of BoxState for file dialogs, with paths as answers. Its guard is a separate
// switch, so a test that wants both kinds guarded has to set both.
struct FileState {
    QQueue<QString> answers;
    bool guard = false;
    QStringList shown;
    QStringList unexpected;
};
FileState &fileState()
{
    static FileState s;
    return s;
}

// A queued or guarded answer; false when the real dialog is to be shown.
bool testAnswer(const QString &caption, const QString &filter, QString &path)
{
    FileState &s = fileState();
    if (!s.answers.isEmpty() || s.guard)
        s.shown << caption + QStringLiteral(" | ") + filter;
    // The queue comes before the guard, so a prepared dialog never counts as unexpected.
    if (!s.answers.isEmpty()) {
        path = s.answers.dequeue();
        return true;
    }
    if (s.guard) {
        // Only the caption is stored here, while shown holds the caption and the filter.
        s.unexpected << caption;
        qWarning().noquote() << "File dialog without a prepared answer:" << caption;
        // QFileDialog returns an empty path on cancel, so the caller takes its normal cancel
        // branch.
        path.clear();
        return true;
    }
    return false;
}
} // namespace

namespace MessageBox {
QAbstractButton *exec(QMessageBox &box)
{
    BoxState &s = boxState();
    if (!s.answers.isEmpty()) {
        // Recorded before the answer runs, so the entry keeps the title and text the box arrived
        // with even if a handler changes them.
        s.shown << describe(box);
        // Taken off the queue before it is called: a handler that opens another box gets the next
        // answer and not itself again.
        const Answer answer = s.answers.dequeue();
        QAbstractButton *pressed = answer(box);
        return pressed ? pressed : escapeOf(box);
    }
    if (s.guard) {
        s.shown << describe(box);
        s.unexpected << describe(box);
        qWarning().noquote() << "Message box without a prepared answer:" << describe(box);
        return escapeOf(box);
    }
    box.exec();
    return box.clickedButton();
}

Button information(QWidget *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return standardRun(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

Button warning(QWidget *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return standardRun(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

Button critical(QWidget *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return standardRun(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

Button question(QWidget *parent, const QString &title, const QString &text, Buttons buttons, Button defaultButton)
{
    return standardRun(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

void setNextAnswer(Button button)
{
    // The button is looked up only when a box arrives. If the box lacks it, the null result makes
    // exec() fall back to the escape button after the warning.
    boxState().answers.enqueue([button](QMessageBox &box) -> QAbstractButton * {
        QAbstractButton *b = box.button(button);
        if (!b)
            qWarning().noquote() << "Prepared answer" << int(button) << "is not a button of" << describe(box);
        return b;
    });
}

void setNextHandler(std::function<QAbstractButton *(QMessageBox &)> answer)
{
    boxState().answers.enqueue(std::move(answer));
}

void setTestGuard(bool on)
{
    boxState().guard = on;
}

QStringList shown()
{
    return boxState().shown;
}

QStringList unexpected()
{
    return boxState().unexpected;
}

int dropUnusedAnswers()
{
    // With two answers queued and one box opened, this returns 1, which shows a test that an
    // expected box never came. The records stay.
    const int n = boxState().answers.size();
    boxState().answers.clear();
    return n;
}

void clearRecord()
{
    // The guard keeps its setting; only the queue and both records are emptied.
    BoxState &s = boxState();
    s.answers.clear();
    s.shown.clear();
    s.unexpected.clear();
}
} // namespace MessageBox

namespace FileDialog {
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        QFileDialog::Options options)
{
    QString path;
    // The return value decides, not the path: a prepared cancel has an empty path and must not
    // open the real dialog.
    if (testAnswer(caption, filter, path))
        return path;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr, options);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        QFileDialog::Options options)
{
    QString path;
    if (testAnswer(caption, filter, path))
        return path;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, options);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                             QFileDialog::Options options)
{
    QString path;
    // There is no filter here, so the record reads "caption | " with nothing after the bar.
    if (testAnswer(caption, QString(), path))
        return path;
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

void setNextFileName(const QString &path)
{
    fileState().answers.enqueue(path);
}

void setTestGuard(bool on)
{
    fileState().guard = on;
}

QStringList shown()
{
    return fileState().shown;
}

QStringList unexpected()
{
    return fileState().unexpected;
}

int dropUnusedAnswers()
{
    const int n = fileState().answers.size();
    fileState().answers.clear();
    return n;
}

void clearRecord()
{
    // As with the message boxes, the guard is left as it was.
    FileState &s = fileState();
    s.answers.clear();
    s.shown.clear();
    s.unexpected.clear();
}
} // namespace FileDialog
