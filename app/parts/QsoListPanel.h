#pragma once
// The contact list: the view over the log with its search bar, the context menus of the rows
// and of the header, hidden and saved column widths, the error marks, and editing and deleting
// a contact from a row. The window hands it the widgets of its area and what it needs of the
// rest of the program, and forwards the operations the menus and keys name.
#include "logfile/QSOrecord.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class BandTable;
class ExchangeList;
class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;
class QsoListModel;
class QsoListProxy;
class QsoLog;
struct ContestDefinition;
struct Preferences;

class QsoListPanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the area, where the window's form puts them (object names in comments).
    struct Widgets {
        QTreeView *view = nullptr;          // treeWidget
        QGroupBox *searchBar = nullptr;     // groupBox_QSO_Filter
        QLineEdit *searchField = nullptr;   // lineEdit_QSO_Filter
        QPushButton *showAll = nullptr;     // pushButton_QSO_Filter_clear
        QAction *searchAction = nullptr;    // actionQSO_Filter
        QLineEdit *callField = nullptr;     // lineEdit_Othercall: the focus once the search bar closes
        QWidget *dialogParent = nullptr;    // the menus' and dialogs' parent
    };

    // What the panel uses of the rest of the program.
    struct Context {
        QsoLog &log;                        // the log it shows and changes
        Preferences &prefs;                 // the saved column widths
        const ContestDefinition &contest;   // bands, modes, the exchange's name and pattern, time segments
        const ExchangeList &districts;      // the exchange list the edit dialog checks against
        const QStringList &districtCodes;   // the exchange codes the error marks accept
        BandTable &bands;
        std::function<QString()> contestDate;       // the exercise date of the station's configuration
        std::function<QStringList()> operators;     // the configuration's operator list
        // A time-stamped copy of the log before everything is deleted; false (and why in
        // `failure`) when it could not be written.
        std::function<bool(QString *failure)> keepCopy;
        // After an edit or delete: the log is saved, and `meanwhile` refreshes the list while
        // the files are written.
        std::function<void(const std::function<void()> &meanwhile)> saveChange;
    };

    // Shows the log in the view and connects the search bar, the row and header menus and
    // the view's activation (editing).
    QsoListPanel(const Widgets &widgets, const Context &context, QObject *parent = nullptr);
    ~QsoListPanel() override; // the view lets go of the rows before they go

    // --- rows ---
    // The list row of a record (column 0); invalid when the list does not show it.
    QModelIndex rowOfId(const QString &id) const;
    int shownRows() const;
    // The row being edited while the edit dialog is open.
    QModelIndex editedRow() const { return edititemselected; }
    // Every row in display form for the exercise date of now, ordered by time, the end shown.
    void rebuild();
    // After a change of the log: the search again, or the whole list ordered by time as a
    // rebuild shows it (the changed rows follow the log by themselves).
    void refreshAfterChange();
    // A new exercise date: every row takes its new form and place, and the marks follow.
    void contestDateChanged(const QString &date);

    // --- editing and deleting ---
    // Edits the contact of a row in the edit dialog; saves and shows the row afterwards.
    void editRow(const QModelIndex &row);
    // Deletes the contact of a row after the operator confirmed it; the nearest row before
    // it is selected afterwards.
    void deleteRow(const QModelIndex &row);
    // The row's context menu at `pos` (of the view's viewport).
    void rowMenu(const QPoint &pos);
    // Deletes every contact after the typed confirmation and a copy of the log; true when it
    // cleared. With a `message` (a change of folder) the other positions are not told.
    bool deleteAll(const QString &message = QString());
    // Empties the log and the list without asking or saving.
    void clear();

    // --- dupes and marks ---
    void updateDupeFlags();
    // The marks follow the contest and lists of now (and the exercise date the rows are shown for).
    void markErrors();

    // --- search ---
    void search();       // the search field's text, the rows ordered by time
    void clearSearch();  // every row again, the search field emptied
    void toggleSearchBar();

    // --- columns ---
    void headerMenu(const QPoint &pos);
    // Hides a column (never the call sign; -2: a point beside every column, nothing); -1 shows all.
    void hideColumn(int column = -1);
    // The widths of the preferences (0: hidden); none saved: every column fits its contents.
    void applySavedWidths();
    // Per column the width to save, 0 for a hidden one.
    QList<int> columnWidths() const;
    // Whether the columns without a saved width were fitted to the first rows.
    bool columnsSized() const { return sized; }
    // After a font profile: columns grow to their contents (ViewTexts::columnWidthForProfile).
    void fitColumnsToProfile();

signals:
    void edited(const QSOrecord &record); // an edited contact, as the log holds it now
    void deleted(const QString &id);      // one contact deleted
    void deleteAnswered();                // the delete question was answered, either way
    void deletedAll(const QStringList &ids); // "delete all" by the operator: these contacts went
    void cleared();                        // after "delete all": the log is empty

private:
    void sizeUnsavedColumns();
    void selectNearestRowBefore(const QString &deletedId);
    void showRow(const QString &id);

    Widgets w;
    Context ctx;
    QsoListModel *model = nullptr;
    QsoListProxy *proxy = nullptr;
    QPersistentModelIndex edititemselected;
    QString markRulesFor; // the contest and lists the marks follow
    bool sized = false;
    QVector<int> fittedColumnWidths; // per column the width the program last fitted it to, 0 for none
};
