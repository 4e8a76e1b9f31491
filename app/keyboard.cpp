// Keys of the watched widgets, focus colours, cycling of operator, band and mode.
#include "BrisolvaneZEFA.h"
#include "core/ViewTexts.h"
#include "dialogs/MessageBox.h"
#include "parts/EvaluationPanel.h"
#include "parts/RadioPanel.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QShortcut>

namespace {
const QString kFocusIn = QStringLiteral("QLineEdit{background : lightblue;}");
const QString kFocusOut = QStringLiteral("QLineEdit{background : ;}");

// Turns the shortcut of a button into an immediate call: the form is read while the key is
// handled, before any later key reaches it (a button's own shortcut clicks it ~100 ms later).
class ShortcutOnPress : public QObject
{
public:
    ShortcutOnPress(QObject *parent, std::function<void()> act) : QObject(parent), m_act(std::move(act)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        m_act();
        return true;
    }

private:
    std::function<void()> m_act;
};
} // namespace

void BrisolvaneZEFA::connectLogKeys()
{
    // Return: the button's shortcut stays (its text shows in the tool tip and menus), but it
    // logs on the press instead of through an animated click.
    ui->pushButton_logQSO->installEventFilter(new ShortcutOnPress(ui->pushButton_logQSO, [this] { QSO_Add_new_contact(); }));
    // Alt+W likewise clears the form on the press: the next call typed at once lands in the
    // cleared field, not in a form that is wiped a moment later.
    ui->pushButton_clear->installEventFilter(new ShortcutOnPress(ui->pushButton_clear, [this] { QSO_Wipe_QSO_fields(); }));
    // A hidden button's shortcut is never delivered, so the keypad Enter gets a window-wide
    // shortcut of its own.
    auto *keypadEnter = new QShortcut(ui->pushButton_Enter_hidden->shortcut(), this);
    keypadEnter->setContext(Qt::WindowShortcut);
    connect(keypadEnter, &QShortcut::activated, this, &BrisolvaneZEFA::QSO_Add_new_contact);
}

bool BrisolvaneZEFA::isEntryField(QObject *o) const
{
    return o == ui->lineEdit_Othercall || o == ui->lineEdit_districtdirect || o == ui->lineEdit_QSORSTR ||
           o == ui->lineEdit_QSORSTS || o == ui->lineEdit_QSOcomment;
}

QList<QObject *> BrisolvaneZEFA::watchedObjects() const
{
    return {ui->dockWidget_map,          ui->dockWidget_clock,    ui->dockWidget_partialcalls,
            ui->dockWidget_stats,        ui->treeWidget,          ui->dockWidget_CATCW,
            ui->lineEdit_districtdirect, ui->lineEdit_Othercall,  ui->lineEdit_QSORSTS,
            ui->lineEdit_QSORSTR,        ui->lineEdit_QSOcomment, ui->tableWidget_stats};
}

bool BrisolvaneZEFA::isInnermostWatched(QObject *watched) const
{
    // A key the focused widget leaves unhandled travels up to its parents, so a watched
    // object inside a watched dock would see it twice. Only the innermost one acts.
    QWidget *w = QApplication::focusWidget();
    auto *watchedWidget = qobject_cast<QWidget *>(watched);
    if (!w || !watchedWidget || !(w == watchedWidget || watchedWidget->isAncestorOf(w)))
        return true;
    const QList<QObject *> all = watchedObjects();
    for (; w && w != watchedWidget; w = w->parentWidget()) {
        if (all.contains(w))
            return false;
    }
    return true;
}

bool BrisolvaneZEFA::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == ui->dockWidget_map)
            mapDockResized();
        else if (watched == ui->dockWidget_stats)
            evaluationView->statsDockResized();
        break;
    case QEvent::Close:
        if (watched == ui->dockWidget_map)
            ui->actionMap->setChecked(false);
        else if (watched == ui->dockWidget_clock)
            ui->actiontimedock->setChecked(false);
        else if (watched == ui->dockWidget_partialcalls)
            ui->actionPartialDock->setChecked(false);
        else if (watched == ui->dockWidget_stats)
            ui->actionStatsdock->setChecked(false);
        else if (watched == ui->dockWidget_CATCW)
            ui->actionCWdock->setChecked(false);
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (isEntryField(watched))
            static_cast<QWidget *>(watched)->setStyleSheet(event->type() == QEvent::FocusIn ? kFocusIn : kFocusOut);
        if (event->type() == QEvent::FocusIn && watched == ui->lineEdit_districtdirect && exchangeautoset)
            ui->lineEdit_districtdirect->selectAll(); // an exchange taken from the log is replaced by typing
        break;
    case QEvent::KeyPress:
        if (isInnermostWatched(watched))
            watchedKeyPress(watched, static_cast<QKeyEvent *>(event));
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void BrisolvaneZEFA::watchedKeyPress(QObject *watched, QKeyEvent *key)
{
    if (watched == ui->treeWidget) {
        if (key->key() == Qt::Key_Delete) {
            const QModelIndexList selected = ui->treeWidget->selectionModel()->selectedRows();
            if (!selected.isEmpty()) {
                qInfo() << "Deleting QSO by Del keypress";
                QSO_Del_Item(selected.first());
            }
        }
        return;
    }
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_F1: UI_Helper_SendCW_message_F1(); return;
    case Qt::Key_F2: UI_Helper_SendCW_message_F2(); return;
    case Qt::Key_F3: UI_Helper_SendCW_message_F3(); return;
    case Qt::Key_F4: UI_Helper_SendCW_message_F4(); return;
    case Qt::Key_F5: UI_Helper_SendCW_message_F5(); return;
    case Qt::Key_F6: UI_Helper_SendCW_message_F6(); return;
    case Qt::Key_F7: UI_Helper_SendCW_message_F7(); return;
    case Qt::Key_Insert: UI_Helper_InerstKeyPressed(); return;
    case Qt::Key_PageUp: radio->speedUp(); return;
    case Qt::Key_PageDown: radio->speedDown(); return;
    case Qt::Key_Escape: UI_Helper_SendCW_Stop(); return;
    case Qt::Key_NumberSign: UI_Helper_CW_Switch_Run_SnP(); return;
    default: break;
    }
    if (key->text() == QLatin1String("#")) {
        UI_Helper_CW_Switch_Run_SnP();
        return;
    }
    if (mods != Qt::ControlModifier)
        return;
    if (key->key() == Qt::Key_O)
        UI_Helper_Toggle_next_Operator();
    else if (key->key() == Qt::Key_B)
        UI_Helper_Toggle_next_Band();
    else if (key->key() == Qt::Key_M)
        UI_Helper_Toggle_next_Mode();
}

static void selectNext(QComboBox *box)
{
    const int next = ViewTexts::nextIndex(box->currentIndex(), box->count());
    if (next >= 0)
        box->setCurrentIndex(next);
}

void BrisolvaneZEFA::UI_Helper_Toggle_next_Operator() { selectNext(ui->comboBox_operator); }
void BrisolvaneZEFA::UI_Helper_Toggle_next_Band()
{
    selectNext(ui->comboBox_QSOband);
    radio->bandChosen();
}
void BrisolvaneZEFA::UI_Helper_Toggle_next_Mode()
{
    selectNext(ui->comboBox_QSOmode);
    radio->modeChosen();
}

void BrisolvaneZEFA::menu_help_shortcuts()
{
    MessageBox::information(this, ViewTexts::shortcutListTitle(), ViewTexts::shortcutListText(), QMessageBox::Ok);
}
