// The log object's announcements, its saving, and the QSO list's model and proxy over it.
#include "contest/UtilParameters.h"
#include "logfile/NativeLog.h"
#include "logfile/QsoListModel.h"
#include "logfile/QsoLog.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

static QSOrecord rec(const QString &id, const QString &time, const QString &call = "OE1ABC",
                     const QString &band = "80", const QString &exchange = "WI")
{
    return {id, time, call, band, "SSB", "59", "59", exchange, "", "", "", ""};
}

// Every signal of a log, in the order it came, as "kind id position".
class Announcements : public QObject
{
public:
    explicit Announcements(QsoLog &log)
    {
        connect(&log, &QsoLog::aboutToAppend, this, [this](int p) { seen << QString("aboutToAppend %1").arg(p); });
        connect(&log, &QsoLog::appended, this, [this](const QString &id, int p) { seen << QString("appended %1 %2").arg(id).arg(p); });
        connect(&log, &QsoLog::changed, this, [this](const QString &id, int p) { seen << QString("changed %1 %2").arg(id).arg(p); });
        connect(&log, &QsoLog::aboutToRemove, this, [this](const QString &id, int p) { seen << QString("aboutToRemove %1 %2").arg(id).arg(p); });
        connect(&log, &QsoLog::removed, this, [this](const QString &id, int p) { seen << QString("removed %1 %2").arg(id).arg(p); });
        connect(&log, &QsoLog::aboutToReset, this, [this] { seen << "aboutToReset"; });
        connect(&log, &QsoLog::reset, this, [this] { seen << "reset"; });
    }
    QStringList take()
    {
        const QStringList out = seen;
        seen.clear();
        return out;
    }
    QStringList seen;
};

static QStringList column(const QAbstractItemModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, c).data().toString();
    return out;
}

// A log with the list over it for the exercise day 2024-05-01; the tester fails the test at the
// first broken rule of item models.
struct ListOfLog {
    QsoLog log;
    QsoListModel model{log};
    QsoListProxy proxy{&model};
    QAbstractItemModelTester tester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
    ListOfLog() { model.setContestDate("2024-05-01"); }
};

class TestQsoLog : public QObject
{
    Q_OBJECT
private slots:
    void everyChangeIsAnnounced()
    {
        QsoLog log;
        Announcements a(log);
        log.insert("0", rec("0", "2024-05-01 070000"));
        log.insert("1", rec("1", "2024-05-01 070100"));
        log.insert("2", rec("2", "2024-05-01 070200"));
        QCOMPARE(a.take(), QStringList({"aboutToAppend 0", "appended 0 0", "aboutToAppend 1", "appended 1 1",
                                        "aboutToAppend 2", "appended 2 2"}));
        log.insert("1", rec("1", "2024-05-01 070100", "OE9XYZ"));
        QCOMPARE(a.take(), QStringList({"changed 1 1"}));
        QVERIFY(log.remove("1"));
        QCOMPARE(a.take(), QStringList({"aboutToRemove 1 1", "removed 1 1"}));
        QVERIFY(!log.remove("1"));
        QVERIFY(a.take().isEmpty());
        QCOMPARE(log.position("2"), 1);

        // A rule of the log layer that changes the records directly is heard as it changes them.
        log.transact([](QSOStore &s) {
            s.remove("0");
            s.insert("7", rec("7", "2024-05-01 071000"));
            return QStringList();
        });
        QCOMPARE(a.take(), QStringList({"aboutToRemove 0 0", "removed 0 0", "aboutToAppend 1", "appended 7 1"}));
        log.transact([](QSOStore &s) {
            QSOStore renamed;
            renamed.insert("9", rec("9", "2024-05-01 071500"));
            s = renamed;
            return QStringList();
        });
        QCOMPARE(a.take(), QStringList({"aboutToReset", "reset"}));
        QCOMPARE(log.ids(), QStringList({"9"}));

        // A copy of the records is no way into the log.
        QSOStore copy = log.store();
        copy.insert("10", rec("10", "2024-05-01 072000"));
        copy.clear();
        QVERIFY(a.take().isEmpty());
        QCOMPARE(log.size(), 1);

        QSOStore file;
        file.insert("0", rec("0", "2024-05-01 060000"));
        file.insert("1", rec("1", "2024-05-01 060100", "OE3XYZ"));
        log.replaceAll(file);
        QCOMPARE(a.take(), QStringList({"aboutToReset", "reset"}));
        QCOMPARE(log.ids(), QStringList({"0", "1"}));
        // An import is one reset, however many contacts it adds.
        QSOStore other;
        other.insert("0", rec("0", "2024-05-01 060000")); // held already
        other.insert("1", rec("1", "2024-05-01 063000", "OE5NEW"));
        other.insert("2", rec("2", "2024-05-01 063100", "OE6NEW"));
        QCOMPARE(log.merge(other), 2);
        QCOMPARE(a.take(), QStringList({"aboutToReset", "reset"}));
        QCOMPARE(log.size(), 4);
        log.clear();
        QCOMPARE(a.take(), QStringList({"aboutToReset", "reset"}));
        QVERIFY(log.isEmpty());
    }

    // Only records whose flag changes are announced; the flags are those of the whole log.
    void dupeFlagsAnnounceWhatChanged()
    {
        QsoLog log;
        log.insert("0", rec("0", "2024-05-01 070000"));
        log.insert("1", rec("1", "2024-05-01 070100"));           // the same key: a dupe
        log.insert("2", rec("2", "2024-05-01 070200", "OE3XYZ")); // another call
        BandTable &bands = BandTable::shared();
        Announcements a(log);
        QCOMPARE(log.updateDupeFlags({}, bands), QStringList({"1"}));
        QCOMPARE(a.take(), QStringList({"changed 1 1"}));
        QCOMPARE(log.value("1").at(QsoField::Dupe), QString("DUPE"));
        QCOMPARE(log.updateDupeFlags({}, bands), QStringList());
        QVERIFY(a.take().isEmpty());
        // The first of the two deleted: the other is no dupe any more.
        log.remove("0");
        a.take();
        QCOMPARE(log.updateDupeFlags({}, bands), QStringList({"1"}));
        QCOMPARE(a.take(), QStringList({"changed 1 0"}));
        QCOMPARE(log.value("1").at(QsoField::Dupe), QString());
    }

    // What save() writes is what the file format writes, after an appended contact (written
    // by extending the last texts) and after any other change alike.
    void savesTheFileFormat()
    {
        QTemporaryDir dir;
        QsoLog log;
        ordered_json config = ordered_json::object();
        config["Stationcall"] = "OE1XYZ";
        QsoLog::SaveTargets targets;
        targets.autosavePath = dir.filePath("autosave.json");
        targets.logFile = dir.filePath("log.ZEFA");
        targets.config = config;
        auto check = [&] {
            QFile autosave(targets.autosavePath), logFile(targets.logFile);
            QVERIFY(autosave.open(QIODevice::ReadOnly) && logFile.open(QIODevice::ReadOnly));
            QCOMPARE(autosave.readAll(), NativeLog::serializeAutosave(log));
            QCOMPARE(logFile.readAll(), NativeLog::serializeLogFile(config, log));
        };
        for (int i = 0; i < 3; ++i) {
            log.insert(QString::number(i), rec(QString::number(i), "2024-05-01 07000" + QString::number(i)));
            bool meanwhile = false;
            const QsoLog::SaveResult r = log.save(targets, [&] { meanwhile = true; });
            QVERIFY(meanwhile);
            QCOMPARE(r.jobs.size(), 2);
            QVERIFY(r.results.at(0).ok && r.results.at(1).ok);
            check();
        }
        log.remove("1");
        log.save(targets);
        check();
        log.insert("0", rec("0", "2024-05-01 070000", "OE9EDT"));
        targets.copyFile = dir.filePath("copy.ZEFA");
        const QsoLog::SaveResult r = log.save(targets);
        QCOMPARE(r.jobs.size(), 3);
        QCOMPARE(r.jobs.at(2).content, NativeLog::serializeLogFile(config, log));
        check();
        // A target that cannot be written is reported, the others are written.
        targets.logFile = dir.filePath("missing/folder/log.ZEFA");
        targets.copyFile.clear();
        const QsoLog::SaveResult failed = log.save(targets);
        QVERIFY(failed.results.at(0).ok);
        QVERIFY(!failed.results.at(1).ok);
        QVERIFY(!failed.results.at(1).error.isEmpty());
    }

    // The model and the proxy keep the rules of item models through every kind of change
    // (the tester fails the test at the first broken rule), and show what the log holds.
    void listFollowsTheLog()
    {
        QsoLog log;
        QsoListModel model(log);
        QsoListProxy proxy(&model);
        QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setContestDate("2024-05-01");

        QCOMPARE(model.columnCount(), 12);
        QStringList headers;
        for (int c = 0; c < model.columnCount(); ++c)
            headers << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"ID", "UTC", "Rufzeichen", "Band / QRG", "Mode", "RST-S", "RST-R", "Exchange",
                                       "Kommentar", "Op", "Dupe", "QSL pls"}));

        QSOStore loaded;
        loaded.insert("0", rec("0", "2024-05-01 071500"));
        loaded.insert("1", rec("1", "2024-05-01 070500", "OE3XYZ", "f3650000.0"));
        loaded.insert("2", rec("2", "2024-04-30 090000", "OE5OLD"));
        loaded.insert("3", rec("3", "2024-05-01 070530", "OE6SAM")); // shown 07:05 like record 1
        log.replaceAll(loaded);
        // Display form; ordered by the shown time, equal times in the log's order.
        QCOMPARE(column(proxy, 0), QStringList({"1", "3", "0", "2"}));
        QCOMPARE(column(proxy, 1), QStringList({"07:05", "07:05", "07:15", "2024-04-30 09:00"}));
        QCOMPARE(column(proxy, 3).at(0), QString("3650.00 kHz"));

        // A logged contact is shown at the end, even when its time is earlier, until the
        // list is ordered again.
        QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
        log.insert("4", rec("4", "2024-05-01 060000", "OE7NEW"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(column(proxy, 0), QStringList({"1", "3", "0", "2", "4"}));
        QCOMPARE(proxy.indexOfId("4").row(), 4);
        proxy.orderAll();
        QCOMPARE(column(proxy, 0), QStringList({"4", "1", "3", "0", "2"}));

        // An edit changes its row and moves it to its time; no reset, no other row touched.
        QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        log.insert("0", rec("0", "2024-05-01 050000", "OE1EDT"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 0);
        QCOMPARE(column(proxy, 0), QStringList({"0", "4", "1", "3", "2"}));
        QCOMPARE(proxy.indexOfId("0").siblingAtColumn(2).data().toString(), QString("OE1EDT"));
        // An edit that keeps the time keeps the row's place: one row's data changed, no new layout.
        QSignalSpy layouts(&proxy, &QAbstractItemModel::layoutChanged);
        QSignalSpy proxyChanged(&proxy, &QAbstractItemModel::dataChanged);
        log.insert("3", rec("3", "2024-05-01 070530", "OE6SAN"));
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(proxyChanged.count(), 1);
        QCOMPARE(proxyChanged.at(0).at(0).toModelIndex().row(), 3);
        QCOMPARE(proxy.index(3, 2).data().toString(), QString("OE6SAN"));
        // A delete removes its row.
        QSignalSpy removedRows(&proxy, &QAbstractItemModel::rowsRemoved);
        log.remove("1");
        QCOMPARE(removedRows.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(column(proxy, 0), QStringList({"0", "4", "3", "2"}));
        QVERIFY(!proxy.indexOfId("1").isValid());
        QCOMPARE(model.indexOfId("2").row(), 1); // found by its place in the log: 0, 2, 3, 4

        // Search: every term anywhere in the shown texts, any case; an empty term matches all.
        // The selection stays with its record while the search shows it.
        const QPersistentModelIndex selected3 = proxy.indexOfId("3", 2);
        const QPersistentModelIndex selected0 = proxy.indexOfId("0");
        proxy.setSearchText("oe 07:");
        QCOMPARE(column(proxy, 0), QStringList({"3"}));
        QCOMPARE(selected3.row(), 0);
        QCOMPARE(selected3.data().toString(), QString("OE6SAN"));
        QVERIFY(!selected0.isValid());
        proxy.setSearchText("KHZ");
        QVERIFY(column(proxy, 0).isEmpty());
        QVERIFY(!selected3.isValid());
        QCOMPARE(proxy.headerData(2, Qt::Horizontal).toString(), QString("Rufzeichen"));
        proxy.setSearchText("OE7  ");
        QCOMPARE(column(proxy, 0), QStringList({"4"}));
        log.insert("5", rec("5", "2024-05-01 080000", "OE7ABC"));
        QCOMPARE(column(proxy, 0), QStringList({"4", "5"}));
        proxy.setSearchText("");
        QCOMPARE(column(proxy, 0), QStringList({"0", "4", "3", "2", "5"}));

        // Another exercise date: every row takes its new form and place.
        model.setContestDate("2024-04-30");
        QCOMPARE(column(proxy, 0), QStringList({"2", "0", "4", "3", "5"}));
        QCOMPARE(column(proxy, 1).first(), QString("09:00"));
        QCOMPARE(column(proxy, 1).last(), QString("2024-05-01 08:00"));

        log.clear();
        QCOMPARE(proxy.rowCount(), 0);
    }

    // The search looks at each row's texts as they are now: after an edit, a delete, a logged
    // contact and a new exercise date.
    void searchFollowsTheRows()
    {
        ListOfLog list;
        QsoLog &log = list.log;
        QsoListModel &model = list.model;
        QsoListProxy &proxy = list.proxy;
        QSOStore loaded;
        loaded.insert("0", rec("0", "2024-05-01 071500", "OE1ABC"));
        loaded.insert("1", rec("1", "2024-05-01 070500", "OE3XYZ", "f3650000.0"));
        loaded.insert("2", rec("2", "2024-05-01 072000", "OE5ABC"));
        log.replaceAll(loaded);

        proxy.setSearchText("ABC");
        QCOMPARE(column(proxy, 0), QStringList({"0", "2"}));
        log.insert("0", rec("0", "2024-05-01 071500", "OE9NEW"));
        QCOMPARE(column(proxy, 0), QStringList({"2"}));
        proxy.setSearchText("oe9new");
        QCOMPARE(column(proxy, 0), QStringList({"0"}));
        proxy.setSearchText("OE1ABC");
        QVERIFY(column(proxy, 0).isEmpty());

        // A row taken out before the others leaves their texts with them.
        log.remove("1");
        proxy.setSearchText("OE5");
        QCOMPARE(column(proxy, 0), QStringList({"2"}));
        log.insert("3", rec("3", "2024-05-01 060000", "OE5QRP"));
        QCOMPARE(column(proxy, 0), QStringList({"2", "3"}));
        proxy.setSearchText("07:");
        QCOMPARE(column(proxy, 0), QStringList({"0", "2"}));
        proxy.setSearchText("06:00");
        QCOMPARE(column(proxy, 0), QStringList({"3"}));
        // Another exercise date shows the date with the time, and the search finds it.
        model.setContestDate("2024-04-30");
        proxy.setSearchText("2024-05-01 07:15");
        QCOMPARE(column(proxy, 0), QStringList({"0"}));
    }

    // A search that keeps a few rows of a bigger log and one that keeps most of them show
    // their rows in the same order as the whole list, the rows logged since at the end; the
    // search index, built in idle slices after loading, follows a logged and a deleted row.
    void searchKeepsTheTimeOrder()
    {
        ListOfLog list;
        QsoLog &log = list.log;
        QsoListModel &model = list.model;
        QsoListProxy &proxy = list.proxy;
        QSOStore loaded;
        for (int i = 0; i < 1100; ++i) {
            const int minute = (i * 37) % 960; // out of log order, some minutes twice
            const QString time = QString("2024-05-01 %1%200").arg(7 + minute / 60, 2, 10, QChar('0')).arg(minute % 60, 2, 10, QChar('0'));
            loaded.insert(QString::number(i), rec(QString::number(i), time, i % 400 == 0 ? "OE9RAR" : "OE1ABC", "80", i % 2 ? "WI" : "AM"));
        }
        log.replaceAll(loaded);
        QVERIFY(!model.searchIndexed());
        QTRY_VERIFY(model.searchIndexed());
        log.insert("1100", rec("1100", "2024-05-01 060000", "OE9RAR", "80", "AM")); // logged since: last
        QVERIFY(model.searchIndexed());
        const QStringList all = column(proxy, 0);
        QCOMPARE(all.size(), 1101);
        QCOMPARE(all.last(), QString("1100"));
        const auto shownInOrder = [&](const QString &search, int expected) {
            proxy.setSearchText(search);
            const QStringList shown = column(proxy, 0);
            QCOMPARE(shown.size(), expected);
            QStringList inWholeList;
            for (const QString &id : all) {
                if (shown.contains(id))
                    inWholeList << id;
            }
            QCOMPARE(shown, inWholeList);
        };
        shownInOrder("OE9RAR", 4); // a few rows
        shownInOrder("AM", 551);   // half of them
        shownInOrder("OE1 WI", 550);
        // A delete before the others keeps every row's place.
        log.remove("400");
        proxy.setSearchText("");
        QStringList withoutIt = all;
        withoutIt.removeAll("400");
        QCOMPARE(column(proxy, 0), withoutIt);
        shownInOrder("OE9RAR", 3);
        shownInOrder("1099", 1);
    }

    // The marks are worked out for the rows asked for, from the row's texts and the rules given.
    void marksOfTheRowsShown()
    {
        QsoLog log;
        QsoListModel model(log);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        log.insert("0", rec("0", "2024-05-01 071500", "DL1ABC", "20", "XX"));
        log.insert("1", rec("1", "2024-05-01 071600", "OE1ABC", "80", "WI"));
        QVERIFY(!model.index(0, QsoField::Callsign).data(Qt::BackgroundRole).isValid()); // no rules yet
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setErrorMarker(std::make_shared<EntryRules::ErrorMarker>(QStringList({"80", "40"}), QStringList({"WI"}),
                                                                       std::nullopt, BandTable::shared()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({Qt::BackgroundRole, Qt::ToolTipRole}));
        const QColor yellow = EntryRules::markYellow();
        QCOMPARE(model.index(0, QsoField::Callsign).data(Qt::BackgroundRole).value<QBrush>().color(), yellow);
        QCOMPARE(model.index(0, QsoField::Band).data(Qt::BackgroundRole).value<QBrush>().color(), yellow);
        QCOMPARE(model.index(0, QsoField::Band).data(Qt::ToolTipRole).toString(), QString("Band nicht Zulässig in Übung"));
        QCOMPARE(model.index(0, QsoField::Exchange).data(Qt::BackgroundRole).value<QBrush>().color(), yellow);
        for (int c = 0; c < 12; ++c)
            QVERIFY(!model.index(1, c).data(Qt::BackgroundRole).isValid());
        // A corrected record shows the marks of its new texts.
        log.insert("0", rec("0", "2024-05-01 071500", "OE1XYZ", "40", "WI"));
        for (int c = 0; c < 12; ++c)
            QVERIFY(!model.index(0, c).data(Qt::BackgroundRole).isValid());
        log.insert("1", rec("1", "2024-05-01 071600", "OE1ABC", "80", "WI"));
        QSOrecord dupe = log.value("1");
        dupe[QsoField::Dupe] = "true";
        log.insert("1", dupe);
        QCOMPARE(model.index(1, QsoField::Dupe).data(Qt::BackgroundRole).value<QBrush>().color(), EntryRules::markOrange());
    }
};

QTEST_GUILESS_MAIN(TestQsoLog)
#include "tst_qsolog.moc"
