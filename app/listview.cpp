// The QSO list: the list panel does the work; the partial-call dock.
#include "BrisolvaneZEFA.h"
#include "logfile/ListRules.h"
#include "parts/QsoListPanel.h"

#include <QBrush>


// Passes the operations of the QSO list on to its panel and fills the partial-call dock.
// setUpQsoListPanel creates the panel the one-line methods call through, so it has to run before
// them. The panel gets its widgets, the window's data and callbacks into the window; its signals
// lead back to the station network and the statistics. The dock works without the panel and is
// refilled from the log and the call list for the text in the call field.
void BrisolvaneZEFA::rebuildQsoList() { qsoList->rebuild(); }
void BrisolvaneZEFA::UI_Action_QSO_Filter() { qsoList->search(); }
void BrisolvaneZEFA::UI_Action_QSO_Filter_clear() { qsoList->clearSearch(); }
void BrisolvaneZEFA::UI_Helper_QSO_Filter() { qsoList->toggleSearchBar(); }
void BrisolvaneZEFA::UI_Context_QSOListHeader(const QPoint &pos) { qsoList->headerMenu(pos); }
void BrisolvaneZEFA::UI_Context_QSOlist_hide_column(int column) { qsoList->hideColumn(column); }

void BrisolvaneZEFA::setUpQsoListPanel()
{
    Ui_MainWindow &u = *ui;
    QsoListPanel::Widgets widgets;
    widgets.view = u.treeWidget;
    widgets.searchBar = u.groupBox_QSO_Filter;
    widgets.searchField = u.lineEdit_QSO_Filter;
    widgets.showAll = u.pushButton_QSO_Filter_clear;
    widgets.searchAction = u.actionQSO_Filter;
    widgets.callField = u.lineEdit_Othercall;
    widgets.dialogParent = this;
    // Filled by position: a member added or moved in Context has to be added or moved here too.
    QsoListPanel::Context context{
        QSOdict,
        prefs,
        contest,
        oedistrictsdict,
        districtlist,
        hamradiobands,
        [this] { return configText(ConfigKey::Contestdate); },
        [this] {
            // Entries that are not strings are skipped, but empty strings stay, and the case is
            // kept: "op1", "", 7 gives "op1" and "". A missing or non-array entry gives an empty
            // list.
            QStringList operators;
            auto ops = configdict.find(StationConfig::keyName(ConfigKey::Operatorlist));
            if (ops != configdict.end() && ops->is_array()) {
                for (const auto &op : *ops) {
                    if (op.is_string())
                        operators << QString::fromStdString(op.get<std::string>());
                }
            }
            return operators;
        },
        [this](QString *failure) { return writeAutosaveCopy(failure); },
        // The files are written while the list and then the evaluation are refreshed.
        [this](const std::function<void()> &meanwhile) {
            // meanwhile is captured by reference, so saveChangedLog must be done with this lambda
            // before it returns.
            saveChangedLog(LogChange::Changed, [this, &meanwhile] {
                meanwhile();
                showEvaluationAgain();
            });
        },
    };
    qsoList = new QsoListPanel(widgets, context, this);
    // Edits and deletes go out to the other positions.
    connect(qsoList, &QsoListPanel::edited, this, &BrisolvaneZEFA::stationNetEdited);
    connect(qsoList, &QsoListPanel::deleted, this, &BrisolvaneZEFA::stationNetDeleted);
    connect(qsoList, &QsoListPanel::deletedAll, this, &BrisolvaneZEFA::stationNetDeletedAll);
    // With the flag off, focus entering the exchange field no longer selects its text for
    // overwriting.
    connect(qsoList, &QsoListPanel::deleteAnswered, this, [this] { exchangeautoset = false; });
    connect(qsoList, &QsoListPanel::cleared, this, &BrisolvaneZEFA::UI_Update_Statstable);
}

void BrisolvaneZEFA::UI_update_calllistdock()
{
    QListWidget *list = ui->listWidget_partialcallsigns;
    // No repaint until the list is complete; the matching call at the end must be reached, or the
    // dock stays frozen.
    list->setUpdatesEnabled(false);
    list->clear();
    const ListRules::PartialCallLines lines = ListRules::partialCallLines(
        ui->lineEdit_Othercall->text(), QSOdict, workedCalls, calllist.calls, hamradiobands);
    for (const QString &line : lines.worked) {
        // Given the list as parent, the item appends itself and belongs to the list; the next
        // clear() deletes it.
        auto *item = new QListWidgetItem(line, list);
        item->setForeground(QBrush(Qt::black));
        item->setBackground(QBrush(Qt::yellow));
    }
    list->addItems(lines.known);
    list->setUpdatesEnabled(true);
}
