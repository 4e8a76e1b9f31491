// The contact list: a view over the log, searched and ordered by time, with its menus, its
// columns, its error marks, and the editing and deleting of a contact from a row.
#include "parts/QsoListPanel.h"
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "core/ViewTexts.h"
#include "dialogs/Edit_QSO.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UserDeleteAllDialog.h"
#include "logfile/EntryRules.h"
#include "logfile/ListRules.h"
#include "logfile/QsoListModel.h"
#include "logfile/QsoLog.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HHmmss");
}

QsoListPanel::QsoListPanel(const Widgets &widgets, const Context &context, QObject *parent)
    : QObject(parent), w(widgets), ctx(context)
{
    model = new QsoListModel(ctx.log, this);
    proxy = new QsoListProxy(model, this);
    w.view->setModel(proxy);

    connect(w.searchField, &QLineEdit::textChanged, this, &QsoListPanel::search);
    connect(w.showAll, &QPushButton::clicked, this, &QsoListPanel::clearSearch);
    connect(w.searchAction, &QAction::triggered, this, &QsoListPanel::toggleSearchBar);

    connect(w.view, &QAbstractItemView::activated, this, &QsoListPanel::editRow);
    // Columns without a saved width fit their contents once the first rows are there.
    const auto sizeSoon = [this] {
        if (!sized)
            QTimer::singleShot(0, this, &QsoListPanel::sizeUnsavedColumns);
    };
    connect(proxy, &QAbstractItemModel::rowsInserted, this, sizeSoon);
    connect(proxy, &QAbstractItemModel::modelReset, this, sizeSoon);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, sizeSoon); // a new search
    w.view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every row is one line of the same font: the view need not measure each row, which
    // keeps appending and scrolling to a new row independent of the log's size.
    w.view->setUniformRowHeights(true);
    connect(w.view, &QWidget::customContextMenuRequested, this, &QsoListPanel::rowMenu);
    w.view->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.view->header(), &QWidget::customContextMenuRequested, this, &QsoListPanel::headerMenu);
}

QsoListPanel::~QsoListPanel()
{
    if (w.view)
        w.view->setModel(nullptr);
}

// --- rows ---

QModelIndex QsoListPanel::rowOfId(const QString &id) const { return proxy->indexOfId(id); }

int QsoListPanel::shownRows() const { return proxy->rowCount(); }

void QsoListPanel::rebuild()
{
    model->setContestDate(ctx.contestDate());
    proxy->orderAll();
    w.view->scrollToBottom();
}

void QsoListPanel::refreshAfterChange()
{
    edititemselected = QPersistentModelIndex();
    if (w.searchAction->isChecked()) {
        search();
        return;
    }
    // The changed rows are in place already; rows logged since the last ordering join it.
    proxy->orderAll();
    w.view->scrollToBottom();
}

void QsoListPanel::contestDateChanged(const QString &date)
{
    model->setContestDate(date);
    if (w.searchAction->isChecked())
        search();
    else
        rebuild();
    markErrors();
}

// --- editing and deleting ---

void QsoListPanel::editRow(const QModelIndex &item)
{
    if (!item.isValid())
        return;
    const QString id = item.siblingAtColumn(QsoField::Id).data().toString();
    if (!ctx.log.contains(id))
        return;
    QSOrecord old = ctx.log.value(id);
    while (old.size() < QsoField::Count)
        old << QString();

    Edit_QSO dialog(w.dialogParent);
    dialog.exchangedict = ctx.districts;
    edititemselected = item;

    const ContestDefinition &contest = ctx.contest;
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
    dialog.combobox_operator->addItems(EditRules::choicesWith(ctx.operators(), old.at(QsoField::Operator)));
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
        ctx.log.remove(id);
        emit deleted(id);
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
        ctx.log.insert(id, record);
        emit edited(ctx.log.value(id));
    }

    updateDupeFlags();
    // The files are written while the list is refreshed.
    ctx.saveChange([this, &id] {
        refreshAfterChange();
        showRow(id);
    });
}

void QsoListPanel::showRow(const QString &id)
{
    const QModelIndex row = rowOfId(id);
    if (row.isValid()) {
        w.view->setCurrentIndex(row);
        w.view->scrollTo(row);
    } else {
        w.view->scrollToBottom();
    }
}

void QsoListPanel::deleteRow(const QModelIndex &QSOitem)
{
    if (!QSOitem.isValid())
        return;
    const QString id = QSOitem.siblingAtColumn(QsoField::Id).data().toString();
    const auto answer = MessageBox::question(w.dialogParent, QStringLiteral("QSO löschen?"),
                                             QStringLiteral("Wirklich das QSO löschen?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) {
        ctx.log.remove(id);
        emit deleted(id);
        edititemselected = QPersistentModelIndex();
    }
    emit deleteAnswered();
    // The flags are renewed before the files are written, so the files hold the current ones.
    updateDupeFlags();
    // The files are written while the list is refreshed.
    ctx.saveChange([this, &id] {
        refreshAfterChange();
        selectNearestRowBefore(id);
    });
}

// After a delete the row of the next lower id that is still listed is selected.
void QsoListPanel::selectNearestRowBefore(const QString &id)
{
    bool ok = false;
    const int number = id.toInt(&ok);
    for (int k = ok ? number : 0; k >= 1; --k) {
        const QModelIndex row = rowOfId(QString::number(k));
        if (row.isValid()) {
            w.view->setCurrentIndex(row);
            w.view->scrollTo(row);
            break;
        }
    }
}

void QsoListPanel::rowMenu(const QPoint &pos)
{
    const QModelIndex item = w.view->indexAt(pos);
    if (!item.isValid())
        return;
    const QString call = item.siblingAtColumn(QsoField::Callsign).data().toString();
    const QString id = item.siblingAtColumn(QsoField::Id).data().toString();
    QMenu menu(w.dialogParent);
    QAction *edit = menu.addAction(QStringLiteral("QSO mit %1 bearbeiten (Strg + Enter)").arg(call));
    QAction *del = menu.addAction(QStringLiteral("QSO mit %1 löschen (Entf.)").arg(call));
    QAction *chosen = menu.exec(w.view->viewport()->mapToGlobal(pos));
    // The row may have gone while the menu was open (a change from the station network).
    const QModelIndex row = rowOfId(id);
    if (chosen == edit)
        editRow(row);
    else if (chosen == del)
        deleteRow(row);
}

bool QsoListPanel::deleteAll(const QString &message)
{
    UserDeleteAllDialog dialog(message.isEmpty() ? QStringLiteral("Wirklich alle QSO löschen?") : message,
                               w.dialogParent);
    if (dialog.exec() != QDialog::Accepted || dialog.safetycode->text() != QLatin1String("OK"))
        return false;
    qWarning() << "User confirmed delete QOS with OK";
    // The dialog promises a copy first: without it nothing is cleared.
    QString failure;
    if (!ctx.keepCopy(&failure)) {
        MessageBox::warning(w.dialogParent, QStringLiteral("QSO nicht gelöscht"),
                            QStringLiteral("Die Sicherungskopie im Ordner autosave konnte nicht geschrieben werden:\n%1"
                                           "\n\nEs wurde nichts gelöscht, alle QSO bleiben erhalten.")
                                .arg(failure));
        return false;
    }
    const QStringList ids = ctx.log.ids();
    ctx.log.clear();
    w.view->scrollToBottom();
    // A change of folder clears the window only; the station's log stays as it is.
    if (message.isEmpty())
        emit deletedAll(ids);
    emit cleared();
    return true;
}

void QsoListPanel::clear()
{
    ctx.log.clear();
    w.view->scrollToBottom();
}

// --- dupes and marks ---

void QsoListPanel::updateDupeFlags() { ctx.log.updateDupeFlags(ctx.contest.contesttimes, ctx.bands); }

void QsoListPanel::markErrors()
{
    // The list works the marks out for the rows it draws; here it learns the rules, when the
    // contest or its lists changed (and the exercise date its rows are shown for).
    model->setContestDate(ctx.contestDate());
    const ContestDefinition &contest = ctx.contest;
    QString rules = contest.bands.join(QLatin1Char(',')) + QLatin1Char('|') + ctx.districtCodes.join(QLatin1Char(','))
                    + QLatin1Char('|') + contest.execregex.value_or(QStringLiteral("<none>"));
    if (rules == markRulesFor)
        return;
    markRulesFor = rules;
    model->setErrorMarker(
        std::make_shared<EntryRules::ErrorMarker>(contest.bands, ctx.districtCodes, contest.execregex, ctx.bands));
}

// --- search ---

void QsoListPanel::search()
{
    // The search, then the whole list ordered by time, as a rebuild from the log shows it.
    proxy->setSearchText(w.searchField->text());
    proxy->orderAll();
    markErrors();
}

void QsoListPanel::clearSearch()
{
    w.searchField->setText(QString());
    search();
}

void QsoListPanel::toggleSearchBar()
{
    if (w.searchBar->isHidden()) {
        w.searchBar->show();
        w.searchAction->setChecked(true);
        w.searchField->setFocus();
    } else {
        w.searchBar->hide();
        w.searchAction->setChecked(false);
        clearSearch();
        w.callField->setFocus();
    }
}

// --- columns ---

void QsoListPanel::headerMenu(const QPoint &pos)
{
    QHeaderView *header = w.view->header();
    const int column = header->logicalIndexAt(pos);
    QMenu menu(w.dialogParent);
    QAction *hide = menu.addAction(QStringLiteral("Verstecke Spalte "));
    QAction *showAll = menu.addAction(QStringLiteral("Alle Spalten einblenden "));
    QAction *chosen = menu.exec(header->mapToGlobal(pos));
    if (chosen == hide)
        hideColumn(column < 0 ? -2 : column);
    else if (chosen == showAll)
        hideColumn();
}

void QsoListPanel::hideColumn(int column)
{
    QTreeView *tree = w.view;
    const int columns = tree->header()->count();
    if (column == -1) {
        for (int i = 0; i < columns; ++i) {
            // A hidden column (also one restored hidden at start, which shows again with the
            // header's default width) comes back fitted to its contents.
            const bool hidden = tree->isColumnHidden(i) || tree->columnWidth(i) == 0;
            tree->showColumn(i);
            if (hidden)
                tree->resizeColumnToContents(i);
        }
        tree->hideColumn(0);
        return;
    }
    // The call sign can never be hidden; a point beside every column hides nothing.
    if (column < 0 || column >= columns || column == QsoField::Callsign)
        return;
    tree->hideColumn(column);
}

void QsoListPanel::applySavedWidths()
{
    QTreeView *tree = w.view;
    const int columns = tree->header()->count();
    const QList<int> &widths = ctx.prefs.QsoTreeviewHeaderWidthlist;
    if (widths.isEmpty()) {
        for (int i = 0; i < columns; ++i)
            tree->resizeColumnToContents(i);
        return;
    }
    for (int i = 0; i < columns; ++i) {
        if (i >= widths.size()) {
            qWarning() << "Setting QSO list columnswidth failed";
            return;
        }
        // A column saved with width 0 was hidden by the operator and stays hidden.
        if (widths.at(i) == 0)
            tree->hideColumn(i);
        else
            tree->setColumnWidth(i, widths.at(i));
    }
}

QList<int> QsoListPanel::columnWidths() const
{
    QList<int> widths;
    const QTreeView *tree = w.view;
    for (int i = 0; i < tree->header()->count(); ++i)
        widths << (tree->isColumnHidden(i) ? 0 : tree->columnWidth(i));
    return widths;
}

void QsoListPanel::sizeUnsavedColumns()
{
    if (sized || !ctx.prefs.QsoTreeviewHeaderWidthlist.isEmpty() || proxy->rowCount() == 0)
        return;
    sized = true;
    QTreeView *tree = w.view;
    const int columns = tree->header()->count();
    fittedColumnWidths.resize(columns);
    for (int i = 1; i < columns; ++i) {
        if (!tree->isColumnHidden(i)) {
            tree->resizeColumnToContents(i);
            fittedColumnWidths[i] = tree->columnWidth(i);
        }
    }
}

void QsoListPanel::fitColumnsToProfile()
{
    QTreeView *tree = w.view;
    const QHeaderView *header = tree->header();
    fittedColumnWidths.resize(header->count());
    for (int i = 0; i < header->count(); ++i) {
        if (tree->isColumnHidden(i))
            continue;
        // What resizing to the contents would give: the widest cell, or the header's text.
        const int cells = static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(i);
        const int contents = qMax(cells, header->isHidden() ? 0 : header->sectionSizeHint(i));
        const int width = ViewTexts::columnWidthForProfile(tree->columnWidth(i), contents, fittedColumnWidths.at(i));
        if (width == contents)
            fittedColumnWidths[i] = width;
        if (width != tree->columnWidth(i))
            tree->setColumnWidth(i, width);
    }
}
