// Editing and deleting contacts.
#include "BrisolvaneZEFA.h"
#include "dialogs/Edit_QSO.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UserDeleteAllDialog.h"
#include "logfile/ListRules.h"

#include <QDebug>
#include <QMenu>
#include <QHash>

#include <algorithm>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HHmmss");
}

bool BrisolvaneZEFA::menu_clearallqso(const QString &message)
{
    UserDeleteAllDialog dialog(message.isEmpty() ? QStringLiteral("Wirklich alle QSO löschen?") : message, this);
    if (dialog.exec() != QDialog::Accepted || dialog.safetycode->text() != QLatin1String("OK"))
        return false;
    qWarning() << "User confirmed delete QOS with OK";
    // The dialog promises a copy first: without it nothing is cleared.
    QString failure;
    if (!writeAutosaveCopy(&failure)) {
        MessageBox::warning(this, QStringLiteral("QSO nicht gelöscht"),
                            QStringLiteral("Die Sicherungskopie im Ordner autosave konnte nicht geschrieben werden:\n%1"
                                           "\n\nEs wurde nichts gelöscht, alle QSO bleiben erhalten.")
                                .arg(failure));
        return false;
    }
    const QStringList ids = QSOdict.ids();
    QSOdict.clear();
    ui->treeWidget->scrollToBottom();
    // A change of folder clears the window only; the station's log stays as it is.
    if (message.isEmpty())
        stationNetDeletedAll(ids);
    UI_Update_Statstable();
    return true;
}

bool BrisolvaneZEFA::menu_clearallqso_noakn()
{
    QSOdict.clear();
    ui->treeWidget->scrollToBottom();
    return true;
}

QModelIndex BrisolvaneZEFA::rowOfId(const QString &id) const
{
    return qsoListProxy->indexOfId(id);
}

void BrisolvaneZEFA::refreshListAfterChange()
{
    edititemselected = QPersistentModelIndex();
    if (ui->actionQSO_Filter->isChecked()) {
        UI_Action_QSO_Filter();
        return;
    }
    // The changed rows are in place already; rows logged since the last ordering join it.
    qsoListProxy->orderAll();
    ui->treeWidget->scrollToBottom();
}

void BrisolvaneZEFA::QSO_Edit_Item(const QModelIndex &item)
{
    if (!item.isValid())
        return;
    const QString id = item.siblingAtColumn(QsoField::Id).data().toString();
    if (!QSOdict.contains(id))
        return;
    QSOrecord old = QSOdict.value(id);
    while (old.size() < QsoField::Count)
        old << QString();

    Edit_QSO dialog(this);
    dialog.exchangedict = oedistrictsdict;
    edititemselected = item;

    const QString band = old.at(QsoField::Band);
    const bool frequency = band.startsWith(QLatin1Char('f'));
    dialog.setFrequencyMode(frequency);
    if (frequency) {
        dialog.linedit_frequency->setText(EditRules::khzTextOfField(band));
        dialog.frequency_changed();
    } else {
        dialog.combobox_band->addItems(EditRules::choicesWith(contest.bands, band));
        dialog.combobox_band->setCurrentText(band);
    }
    const QDateTime when = QDateTime::fromString(old.at(QsoField::Time), kTimeFormat);
    const QDateTime shown(when.date(), when.time(), Qt::UTC);
    if (when.isValid())
        dialog.datetimepicker->setDateTime(shown);
    dialog.linedit_othercall->setText(old.at(QsoField::Callsign));
    dialog.combobox_modes->addItems(EditRules::choicesWith(contest.modes, old.at(QsoField::Mode)));
    dialog.combobox_modes->setCurrentText(old.at(QsoField::Mode));
    dialog.linedit_RST_S->setText(old.at(QsoField::RstSent));
    dialog.linedit_RST_R->setText(old.at(QsoField::RstReceived));
    dialog.label_exchange->setText(contest.execname);
    dialog.linedit_exchange->setText(old.at(QsoField::Exchange));
    dialog.linedit_comment->setText(old.at(QsoField::Comment));
    QStringList operators;
    auto ops = configdict.find(StationConfig::keyName(ConfigKey::Operatorlist));
    if (ops != configdict.end() && ops->is_array()) {
        for (const auto &op : *ops) {
            if (op.is_string())
                operators << QString::fromStdString(op.get<std::string>());
        }
    }
    dialog.combobox_operator->addItems(EditRules::choicesWith(operators, old.at(QsoField::Operator)));
    dialog.combobox_operator->setCurrentText(old.at(QsoField::Operator));
    dialog.checkbox_PSEQSL->setChecked(old.at(QsoField::Qsl) == QLatin1String("True") ||
                                       old.at(QsoField::Qsl) == QLatin1String("PLS"));

    // The usual correction is a wrong call: the dialog opens in the call-sign field with its
    // text selected, so the new call is typed over it and Return saves.
    dialog.linedit_othercall->setFocus();
    dialog.linedit_othercall->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return;

    if (dialog.deleteQSO_checkbox->isChecked()) {
        QSOdict.remove(id);
        stationNetDeleted(id);
    } else {
        QSOrecord record;
        // A time stamp the editor cannot show is kept unless the operator set a new time.
        const QDateTime picked = dialog.datetimepicker->dateTime();
        const QString time = (!when.isValid() && picked == QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC))
                                 ? old.at(QsoField::Time)
                                 : QsoText::timeStamp(picked.toUTC());
        record << id << time << dialog.linedit_othercall->text()
               << (frequency ? EditRules::fieldOfKhzText(dialog.linedit_frequency->text())
                             : dialog.combobox_band->currentText())
               << dialog.combobox_modes->currentText() << dialog.linedit_RST_S->text() << dialog.linedit_RST_R->text()
               << dialog.linedit_exchange->text() << QsoText::cleanComment(dialog.linedit_comment->text())
               << dialog.combobox_operator->currentText() << old.at(QsoField::Dupe)
               << (dialog.checkbox_PSEQSL->isChecked() ? QStringLiteral("PLS") : QString());
        QSOdict.insert(id, record);
        stationNetEdited(QSOdict.value(id));
    }

    QSO_Update_DUPE_state();
    // The files are written while the list and the evaluation are refreshed.
    saveChangedLog(LogChange::Changed, [this, &id] {
        refreshListAfterChange();
        const QModelIndex row = rowOfId(id);
        if (row.isValid()) {
            ui->treeWidget->setCurrentIndex(row);
            ui->treeWidget->scrollTo(row);
        } else {
            ui->treeWidget->scrollToBottom();
        }
        showEvaluationAgain();
    });
}

void BrisolvaneZEFA::QSO_Del_Item(const QModelIndex &QSOitem)
{
    if (!QSOitem.isValid())
        return;
    const QString id = QSOitem.siblingAtColumn(QsoField::Id).data().toString();
    const auto answer = MessageBox::question(this, QStringLiteral("QSO löschen?"),
                                             QStringLiteral("Wirklich das QSO löschen?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) {
        QSOdict.remove(id);
        stationNetDeleted(id);
        edititemselected = QPersistentModelIndex();
    }
    exchangeautoset = false;
    // The flags are renewed before the files are written, so the files hold the current ones.
    QSO_Update_DUPE_state();
    // The files are written while the list and the evaluation are refreshed.
    saveChangedLog(LogChange::Changed, [this, &id] {
        refreshListAfterChange();
        selectNearestRowBefore(id);
        showEvaluationAgain();
    });
}

// After a delete the row of the next lower id that is still listed is selected.
void BrisolvaneZEFA::selectNearestRowBefore(const QString &id)
{
    bool ok = false;
    const int number = id.toInt(&ok);
    for (int k = ok ? number : 0; k >= 1; --k) {
        const QModelIndex row = rowOfId(QString::number(k));
        if (row.isValid()) {
            ui->treeWidget->setCurrentIndex(row);
            ui->treeWidget->scrollTo(row);
            break;
        }
    }
}

void BrisolvaneZEFA::UI_Context_QSOItem_menu(const QPoint &pos)
{
    const QModelIndex item = ui->treeWidget->indexAt(pos);
    if (!item.isValid())
        return;
    const QString call = item.siblingAtColumn(QsoField::Callsign).data().toString();
    const QString id = item.siblingAtColumn(QsoField::Id).data().toString();
    QMenu menu(this);
    QAction *edit = menu.addAction(QStringLiteral("QSO mit %1 bearbeiten (Strg + Enter)").arg(call));
    QAction *del = menu.addAction(QStringLiteral("QSO mit %1 löschen (Entf.)").arg(call));
    QAction *chosen = menu.exec(ui->treeWidget->viewport()->mapToGlobal(pos));
    // The row may have gone while the menu was open (a change from the station network).
    const QModelIndex row = rowOfId(id);
    if (chosen == edit)
        QSO_Edit_Item(row);
    else if (chosen == del)
        QSO_Del_Item(row);
}
