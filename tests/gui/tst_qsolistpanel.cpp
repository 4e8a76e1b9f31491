// The contact list panel on its own: widgets of the test's own, no main window; the log is a
// QsoLog of the test, and saving is a callback that counts and runs the list's refresh.
#include "contest/ContestDefinition.h"
#include "contest/ReferenceLists.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UserDeleteAllDialog.h"
#include "gui/GuiTestSupport.h"
#include "logfile/EntryRules.h"
#include "logfile/QsoLog.h"
#include "parts/QsoListPanel.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {
// The panel's widgets, as a window would place them.
struct Form {
    // Declared first because the initialisers below use it as parent. It owns the other widgets,
    // directly or through the search bar, and deletes them with itself, so none of them is deleted
    // by hand.
    QWidget window;
    QTreeView *view = new QTreeView(&window);
    QGroupBox *searchBar = new QGroupBox(&window);
    QLineEdit *searchField = new QLineEdit(searchBar);
    QPushButton *showAll = new QPushButton(searchBar);
    QAction *searchAction = new QAction(&window);
    QLineEdit *callField = new QLineEdit(&window);

    // The action must be checkable, or its checked state could not follow the search bar. The bar
    // starts hidden, so the first toggle opens it.
    Form()
    {
        searchAction->setCheckable(true);
        searchBar->hide();
        window.resize(800, 400);
        view->resize(780, 300);
        callField->move(0, 320);
    }

    // Hands out plain pointers without ownership; the form has to outlive the panel that gets
    // them.
    QsoListPanel::Widgets widgets()
    {
        QsoListPanel::Widgets w;
        w.view = view;
        w.searchBar = searchBar;
        w.searchField = searchField;
        w.showAll = showAll;
        w.searchAction = searchAction;
        w.callField = callField;
        w.dialogParent = &window;
        return w;
    }
};

const QString kDay = QStringLiteral("2024-10-26");

// "HHMM call exchange" on the exercise day, 80 m SSB.
QSOrecord rec(const QString &id, const QString &line)
{
    // "0705 OE1AAA WI" becomes the time "2024-10-26 070500", the call OE1AAA and the exchange WI.
    // The line needs three parts separated by single spaces, as nothing here checks their number.
    const QStringList p = line.split(' ');
    return {id, kDay + " " + p.at(0) + "00", p.at(1), "80", "SSB", "59", "59", p.at(2), "", "", "", ""};
}
} // namespace

// Holds what the panel works on as members, so a test can change the answers of the callbacks and
// look at the log directly. One object serves all tests and data rows, hence the full reset in
// init.
class TestQsoListPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    Preferences prefs;
    ContestDefinition contest;
    ExchangeList districts;
    QStringList codes;
    BandTable bands;
    std::unique_ptr<QsoLog> log;
    std::unique_ptr<Form> form;
    std::unique_ptr<QsoListPanel> panel;
    // Read when the callback runs, not when the panel is built, so setting it before the deletion
    // is enough.
    bool copyWritten = true; // what keeping a copy of the log answers
    int saves = 0;           // how often the panel asked for the log to be saved

    // The log is filled before the panel exists, keyed by each record's first field, and rebuild
    // then lists it. Tests connect to the panel's signals after this call, since the panel is
    // created here.
    void build(const QVector<QSOrecord> &records)
    {
        for (const QSOrecord &r : records)
            log->insert(r.at(0), r);
        form = std::make_unique<Form>();
        QsoListPanel::Context context{
            *log, prefs, contest, districts, codes, bands,
            [] { return kDay; },
            [] { return QStringList{"OE1OP"}; },
            [this](QString *failure) {
                // The reason is written only on failure; deleteAll expects to find "disk full"
                // again in the text of the message box.
                if (!copyWritten)
                    *failure = QStringLiteral("disk full");
                return copyWritten;
            },
            [this](const std::function<void()> &meanwhile) {
                // The refresh runs inside the callback, so the list is up to date when the
                // deleting call returns and can be compared without waiting.
                ++saves;
                meanwhile();
            },
        };
        panel = std::make_unique<QsoListPanel>(form->widgets(), context);
        panel->rebuild();
    }
    // Gives the ids in the order of the view, which need not be the order in which the records
    // were inserted.
    QStringList shownIds() const { return GuiTest::listColumn(form->view, QsoField::Id); }

private slots:
    void initTestCase() { MessageBox::setTestGuard(true); }
    // Counters and recorded boxes would otherwise add up over the data rows; deleteRow, for one,
    // expects exactly one save and one box in each.
    void init()
    {
        env = std::make_unique<GuiTest::Environment>();
        prefs = Preferences();
        contest = ContestDefinition::builtIn(QStringLiteral(ZEFA_SOURCE_DATA_DIR), ZefaSettings::ServerAddresses());
        districts = ExchangeList();
        // These two districts are the known exchanges of the tests, and searchBar relies on XX not
        // being among them. The codes are taken after the inserts so that they contain both.
        districts.insert("AM", {"AMSTETTEN", "OE 3"});
        districts.insert("WI", {"Wien(Stadt)", "OE 1"});
        codes = districts.codes();
        log = std::make_unique<QsoLog>();
        copyWritten = true;
        saves = 0;
        MessageBox::clearRecord();
    }
    void cleanup()
    {
        // The panel goes first because it works on the form's widgets and on the log. The
        // comparison stands last, since a failure returns at once and would skip any reset after
        // it.
        panel.reset();
        form.reset();
        log.reset();
        env.reset();
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }

    // Deleting a row asks first; either way the log is saved, and the nearest row before the
    // deleted one that is still listed is selected.
    void deleteRow_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("idsAfter");
        QTest::addColumn<QStringList>("deletedIds");
        // With 7 deleted, the nearest earlier row is 6; after Cancel, 7 is still listed and stays
        // the selected one. In both cases that is the last of the expected ids.
        QTest::newRow("confirmed") << int(QMessageBox::Ok) << QStringList{"5", "6"} << QStringList{"7"};
        QTest::newRow("cancelled") << int(QMessageBox::Cancel) << QStringList{"5", "6", "7"} << QStringList{};
    }
    void deleteRow()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, idsAfter);
        QFETCH(QStringList, deletedIds);
        build({rec("5", "0705 OE1AAA WI"), rec("6", "0706 OE1BBB WI"), rec("7", "0707 OE1CCC WI")});
        QStringList deleted;
        int answered = 0;
        connect(panel.get(), &QsoListPanel::deleted, this, [&](const QString &id) { deleted << id; });
        connect(panel.get(), &QsoListPanel::deleteAnswered, this, [&] { ++answered; });

        // The answer is set beforehand because the question is asked and answered within
        // deleteRow.
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        panel->deleteRow(panel->rowOfId("7"));
        QCOMPARE(MessageBox::shown(), QStringList({"QSO löschen? | Wirklich das QSO löschen?"}));
        QCOMPARE(log->ids(), idsAfter);
        QCOMPARE(shownIds(), idsAfter);
        QCOMPARE(deleted, deletedIds);
        // One answer and one save are expected after Cancel as well; only the deleted signal
        // depends on the confirmation.
        QCOMPARE(answered, 1);
        QCOMPARE(saves, 1);
        QCOMPARE(GuiTest::cellText(form->view->currentIndex(), QsoField::Id), idsAfter.last());
    }

    // "Delete all" clears only after the typed confirmation and with a copy of the log kept;
    // the other positions hear of it only when the operator asked for it.
    void deleteAll_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("idsAfter");
        QTest::addColumn<QList<QStringList>>("announced");
        QTest::addColumn<int>("clearedCount");
        const QStringList both{"0", "1"};
        // Without a copy the call returns false and both records stay. The two rows after it both
        // clear the log, but a given message, as for a change of folder, suppresses the
        // announcement of the deleted ids.
        QTest::newRow("no copy: nothing cleared") << false << QString() << false << both << QList<QStringList>{} << 0;
        QTest::newRow("by the operator") << true << QString() << true << QStringList{} << QList<QStringList>{both} << 1;
        QTest::newRow("change of folder") << true << QString("Wechsel in Ordner X") << true << QStringList{}
                                          << QList<QStringList>{} << 1;
    }
    void deleteAll()
    {
        QFETCH(bool, copy);
        QFETCH(QString, message);
        QFETCH(bool, result);
        QFETCH(QStringList, idsAfter);
        QFETCH(QList<QStringList>, announced);
        QFETCH(int, clearedCount);
        copyWritten = copy;
        build({rec("0", "0705 OE1AAA WI"), rec("1", "0706 OE3BBB AM")});
        QList<QStringList> deletedAll;
        int cleared = 0;
        connect(panel.get(), &QsoListPanel::deletedAll, this, [&](const QStringList &ids) { deletedAll << ids; });
        connect(panel.get(), &QsoListPanel::cleared, this, [&] { ++cleared; });

        QString shownMessage;
        // The confirmation is expected in every row, even when the copy fails later, because its
        // text is compared each time. The word OK has to be typed before the button is clicked. A
        // failed check in here leaves only the lambda.
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *d = qobject_cast<UserDeleteAllDialog *>(modal);
            QVERIFY(d);
            shownMessage = d->usermessage->text();
            QTest::keyClicks(d->safetycode, "OK");
            d->button_ok->click();
        });
        // A second box, reporting the failed copy, is expected only in this case, so no answer is
        // prepared for the others.
        if (!copy)
            MessageBox::setNextAnswer(QMessageBox::Ok);
        QCOMPARE(panel->deleteAll(message), result);
        QCOMPARE(shownMessage, message.isEmpty() ? QString("Wirklich alle QSO löschen?") : message);
        QCOMPARE(log->ids(), idsAfter);
        QCOMPARE(panel->shownRows(), idsAfter.size());
        QCOMPARE(deletedAll, announced);
        QCOMPARE(cleared, clearedCount);
        QCOMPARE(MessageBox::shown(),
                 copy ? QStringList()
                      : QStringList({"QSO nicht gelöscht | Die Sicherungskopie im Ordner autosave konnte nicht "
                                     "geschrieben werden:\ndisk full\n\nEs wurde nichts gelöscht, alle QSO bleiben "
                                     "erhalten."}));
    }

    // The search bar narrows the list to the rows holding every term, marks what breaks the
    // rules, and closed it lists every row again in time order.
    void searchBar()
    {
        // Ids and times are deliberately out of step: 0710, 0715 and 0720 give the order 1, 0, 2.
        build({rec("0", "0715 OE3ABC AM"), rec("1", "0710 OE1AMX WI"), rec("2", "0720 DL1ABC XX")});
        // The focus checks below need an active window, as focusWidget reports nothing for an
        // inactive application.
        QVERIFY(GuiTest::showActive(&form->window));
        QCOMPARE(shownIds(), QStringList({"1", "0", "2"}));

        panel->toggleSearchBar();
        QVERIFY(!form->searchBar->isHidden());
        QVERIFY(form->searchAction->isChecked());
        QCOMPARE(QApplication::focusWidget(), form->searchField);
        // Case does not matter, and the terms may match in different columns: record 0 has OE3 in
        // the call and AM as exchange. Record 1 contains AM in OE1AMX but no OE3, so it drops out.
        QTest::keyClicks(form->searchField, "oe3 am");
        QCOMPARE(shownIds(), QStringList({"0"}));
        form->searchField->setText("ABC");
        QCOMPARE(shownIds(), QStringList({"0", "2"}));
        // Looked up after the filter has changed, since a model index should not be kept across a
        // change of the list. DL1ABC and the unknown district XX are both marked, while the call
        // OE3ABC in record 0 has no mark.
        const QModelIndex foreign = panel->rowOfId("2");
        QCOMPARE(GuiTest::cellMark(foreign, QsoField::Callsign).color(), EntryRules::markYellow());
        QCOMPARE(GuiTest::cellMark(foreign, QsoField::Exchange).color(), EntryRules::markYellow());
        QCOMPARE(GuiTest::cellMark(panel->rowOfId("0"), QsoField::Callsign).style(), Qt::NoBrush);
        QVERIFY(!panel->rowOfId("1").isValid()); // not listed while searching

        // Closing must also empty the field, or the old terms would remain for the next search;
        // the focus goes back to the call field for the next entry.
        panel->toggleSearchBar();
        QVERIFY(form->searchBar->isHidden());
        QVERIFY(!form->searchAction->isChecked());
        QCOMPARE(form->searchField->text(), QString());
        QCOMPARE(shownIds(), QStringList({"1", "0", "2"}));
        QCOMPARE(QApplication::focusWidget(), form->callField);
    }
};

QTEST_MAIN(TestQsoListPanel)
#include "tst_qsolistpanel.moc"
