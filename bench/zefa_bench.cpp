// Measures what the operator feels: a keystroke in the call-sign field, logging a contact
// end to end, start-up with a full autosave file, and the map render and export.
// Usage: zefa_bench [sizes...]   (default 1000 10000 50000; runs offscreen)
#include "net/StationNetLink.h"
#include "peers/MosquittoBroker.h"
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"
#include "parts/QsoListPanel.h"
#include "parts/StationNetPanel.h"
#include "dialogs/Edit_QSO.h"
#include "dialogs/MessageBox.h"
#include "evaluation/MapUpdater.h"
#include "gui/GuiTestSupport.h"
#include "core/FileSaver.h"
#include "logfile/NativeLog.h"

#include <QApplication>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {
struct Stats {
    QVector<double> ms;
    double median() const
    {
        QVector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s.at(s.size() / 2);
    }
    double worst() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

QString randomCall(QRandomGenerator &rng)
{
    QString c = QStringLiteral("OE") + QString::number(rng.bounded(1, 10));
    const int letters = rng.bounded(2, 4);
    for (int i = 0; i < letters; ++i)
        c += QChar('A' + rng.bounded(26));
    if (rng.bounded(20) == 0)
        c += QStringLiteral("/P");
    return c;
}

// A log of `n` contacts on the exercise day: both segments, both bands and modes, some
// frequency records, some repeated stations (dupes).
QSOStore makeLog(int n, const QStringList &codes, const QString &date, QRandomGenerator &rng)
{
    QSOStore s;
    QStringList calls;
    for (int i = 0; i < n; ++i) {
        const QString id = QString::number(i);
        const bool morning = rng.bounded(2) == 0;
        const int secs = rng.bounded(3 * 3600);
        const QTime t = QTime(morning ? 5 : 14, 0).addSecs(secs);
        QString call = (!calls.isEmpty() && rng.bounded(10) == 0) ? calls.at(rng.bounded(calls.size())) : randomCall(rng);
        calls << call;
        const bool eighty = rng.bounded(2) == 0;
        QString band = eighty ? QStringLiteral("80") : QStringLiteral("40");
        if (rng.bounded(8) == 0)
            band = QsoText::frequencyField(eighty ? 3500000.0 + rng.bounded(300000) : 7000000.0 + rng.bounded(200000));
        const bool cw = rng.bounded(3) == 0;
        s.insert(id, {id, date + QLatin1Char(' ') + t.toString("HHmmss"), call, band, cw ? "CW" : "SSB", cw ? "599" : "59",
                      cw ? "599" : "59", codes.at(rng.bounded(codes.size())), QString(), QStringLiteral("OE0TST"),
                      QString(), QString()});
    }
    return s;
}

void writeCallList(const QString &path, QRandomGenerator &rng)
{
    QByteArray out;
    for (int i = 0; i < 10000; ++i) {
        QString line = QStringLiteral("OE%1%2;Teilnehmer %3").arg(rng.bounded(1, 10)).arg(i, 4, 36, QLatin1Char('A')).arg(i);
        if (i % 500 == 0)
            line += QStringLiteral(" Katastrophenhilfe (MULTI)");
        out += QTextCodec::codecForName("Windows-1252")->fromUnicode(line) + "\r\n";
    }
    GuiTest::Environment::writeFile(path, out);
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// CPU time of the calling thread: the GUI thread's own work, without the time it waited for
// the disk or for the other threads and processes (broker, network threads) on the same cores.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void row(const char *what, int n, const Stats &s, const QString &goal = QString())
{
    std::printf("| %-34s | %6d | %9.2f | %9.2f | %-10s |\n", what, n, s.median(), s.worst(), qPrintable(goal));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000, 50000};

    std::printf("| Measurement                        | QSOs   | median ms | worst ms  | goal       |\n");
    std::printf("|------------------------------------|--------|-----------|-----------|------------|\n");
    for (int n : sizes) {
        QRandomGenerator rng(4711 + n);
        GuiTest::Environment env;
        writeCallList(env.workdir + "OeCallList.tmp", rng);
        ExchangeList codesList;
        readExchangeList(env.appdir + "contestsettings/ZEFA_40_80.csv", codesList);
        const QString today = Now::localDate().toString("yyyy-MM-dd");
        const QSOStore log = makeLog(n, codesList.codes(), today, rng);
        NativeLog::writeAutosave(env.workdir, log);

        // Start-up until the list shows the reloaded contacts.
        Stats startup;
        std::unique_ptr<BrisolvaneZEFA> w;
        for (int round = 0; round < 3; ++round) {
            w.reset();
            QElapsedTimer t;
            t.start();
            w = std::make_unique<BrisolvaneZEFA>();
            w->show();
            while (!w->logFiles().reloaded())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
            startup.ms << msSince(t);
        }
        if (w->qsoListPanel().shownRows() != n)
            std::printf("warning: list shows %d of %d contacts\n", w->qsoListPanel().shownRows(), n);
        QTest::qWait(300);

        // Keystrokes: typing whole calls character by character.
        Stats keys;
        Stats firstCallKeys, laterKeys; // the first call typed builds the index of logged calls
        QLineEdit *call = w->ui->lineEdit_Othercall;
        for (int i = 0; i < 60; ++i) {
            call->clear();
            const QString text = (i % 3 == 0) ? log.records().at(rng.bounded(n)).at(QsoField::Callsign) : randomCall(rng);
            for (const QChar c : text) {
                QElapsedTimer t;
                t.start();
                call->insert(QString(c));
                keys.ms << msSince(t);
                (i == 0 ? firstCallKeys : laterKeys).ms << keys.ms.constLast();
            }
        }

        // Logging a contact: record, both durable writes, evaluation refresh (the queued
        // rate chart included; the map renders on its own thread).
        // ZEFA_BENCH_LOGGING_ROUNDS: more contacts for steadier medians of the logging rows.
        const int loggingRounds = qEnvironmentVariableIsSet("ZEFA_BENCH_LOGGING_ROUNDS")
                                      ? qMax(1, qEnvironmentVariableIntValue("ZEFA_BENCH_LOGGING_ROUNDS"))
                                      : 20;
        Stats logging, loggingCpu;
        // After the first step (which serialises the whole log once): the steps that also write
        // the periodic copy, and the others.
        Stats loggingWithCopy, loggingWithoutCopy;
        w->prefs.lastAutosaveFile = env.workdir + "bench.ZEFA";
        // One contact logged; gives the timer started at the key press.
        auto logOne = [&](Stats &wall, Stats &cpu) {
            call->setText(randomCall(rng));
            w->ui->lineEdit_districtdirect->setText(codesList.codes().at(rng.bounded(codesList.size())));
            QElapsedTimer t;
            t.start();
            const double cpuStart = threadCpuMs();
            w->QSO_Add_new_contact();
            QCoreApplication::processEvents();
            wall.ms << msSince(t);
            cpu.ms << threadCpuMs() - cpuStart;
            return t;
        };
        for (int i = 0; i < loggingRounds; ++i) {
            logOne(logging, loggingCpu);
            if (i > 0)
                (w->QSOdict.size() % w->logFiles().copyInterval() == 0 ? loggingWithCopy : loggingWithoutCopy).ms
                    << logging.ms.constLast();
            QTest::qWait(20);
        }

        // The same with the station network on: a loopback broker and a second position.
        // Network on and off are measured in turns (on, off, off, on, on, off, off, on), so the
        // log's growth and the machine's drift fall on both alike.
        Stats loggingNet, loggingNetCpu, loggingOff, loggingOffCpu, loggingNetB, loggingNetBCpu, latency, joining;
        QVector<double> turnDiffs; // median on minus median off, per pair of turns
        {
            MosquittoBroker broker;
            if (!broker.start()) {
                std::printf("warning: no broker: %s\n", qPrintable(broker.error()));
            } else {
                ZefaSettings::setValue(w->settings, SettingsKey::StationNet_URL, broker.url());
                ZefaSettings::setValue(w->settings, SettingsKey::StationNet_Position, "A");
                const StationNet::Scope scope{w->configText(ConfigKey::Stationcall), w->configText(ConfigKey::Contestdate),
                                              w->contest.contestfilename.section('.', 0, 0)};
                // Position B works on a thread of its own, as it would on a PC of its own: its
                // taking in of each contact is no part of logging at A.
                QTemporaryDir otherFolder;
                QsoLog other; // changed only on the other thread, by position B
                QThread otherThread;
                QObject otherContext;
                otherContext.moveToThread(&otherThread);
                otherThread.start();
                StationNet::Node *b = nullptr;
                QMutex seenMutex;
                QSet<QString> seen;
                std::atomic<int> otherSize{0};
                QMetaObject::invokeMethod(&otherContext, [&] {
                    b = new StationNet::Node(other);
                    QObject::connect(b, &StationNet::Node::storeChanged, b, [&](const QStringList &ids) {
                        QMutexLocker lock(&seenMutex);
                        for (const QString &id : ids)
                            seen.insert(id);
                        otherSize = other.size();
                    });
                    b->start(broker.url(), {}, scope, "B", otherFolder.path() + "/", nullptr, nullptr);
                }, Qt::BlockingQueuedConnection);
                auto otherHas = [&](const QString &id) {
                    QMutexLocker lock(&seenMutex);
                    return seen.contains(id);
                };
                auto waitFor = [](const std::function<bool()> &done, int ms) {
                    QElapsedTimer t;
                    t.start();
                    while (!done() && t.elapsed() < ms)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                    return done();
                };
                // A connected and in step with the broker; then a pause for the burst that every
                // connect makes (all of A's contacts offered again, on the network thread).
                auto connectA = [&] {
                    w->stationNetPanel().start(QString());
                    waitFor([&] {
                        const StationNet::Node *net = w->stationNetPanel().node();
                        return net->linkState() == StationNet::Link::Connected && net->synced() && net->waiting() == 0;
                    }, 120000);
                    QTest::qWait(qMax(300, n / 10));
                };
                connectA();
                // Until the other position holds the whole log (the renamed contacts included).
                waitFor([&] { return otherSize == w->QSOdict.size(); }, 120000);
                // Logging at A: on a station B works on a PC of its own, so while this is
                // measured B is away and only the broker (which may run on A's PC) shares the
                // machine with the window.
                QMetaObject::invokeMethod(&otherContext, [&] { b->stop(true); }, Qt::BlockingQueuedConnection);
                const int turns = 8;
                const int perTurn = qMax(1, (loggingRounds + turns / 2 - 1) / (turns / 2));
                Stats turnOn, turnOff;
                for (int turn = 0; turn < turns; ++turn) {
                    const bool on = ((turn + 1) / 2) % 2 == 0;
                    if (on && !w->stationNetPanel().isOn())
                        connectA();
                    if (!on && w->stationNetPanel().isOn()) {
                        w->stationNetPanel().disconnectNetwork();
                        QTest::qWait(300);
                    }
                    for (int i = 0; i < perTurn; ++i) {
                        if (on)
                            logOne(loggingNet, loggingNetCpu);
                        else
                            logOne(loggingOff, loggingOffCpu);
                        (on ? turnOn : turnOff).ms << (on ? loggingNet : loggingOff).ms.constLast();
                        QTest::qWait(20);
                    }
                    if (turn % 2 == 1) {
                        turnDiffs << turnOn.median() - turnOff.median();
                        turnOn.ms.clear();
                        turnOff.ms.clear();
                    }
                }
                if (!w->stationNetPanel().isOn())
                    connectA();
                // B back, and on this machine: from A to B, and logging with B's work beside it.
                QMetaObject::invokeMethod(&otherContext, [&] {
                    b->start(broker.url(), {}, scope, "B", otherFolder.path() + "/", nullptr, nullptr);
                }, Qt::BlockingQueuedConnection);
                waitFor([&] { return otherSize == w->QSOdict.size(); }, 120000);
                for (int i = 0; i < loggingRounds; ++i) {
                    const QElapsedTimer t = logOne(loggingNetB, loggingNetBCpu);
                    // From the key press to the contact in the other position's log.
                    const QString id = w->QSOdict.last().at(QsoField::Id);
                    if (waitFor([&] { return otherHas(id); }, 5000))
                        latency.ms << msSince(t);
                    QTest::qWait(20);
                }
                // A new position joining receives the whole station log.
                QTemporaryDir newFolder;
                QsoLog fresh;
                StationNet::Node c(fresh);
                QElapsedTimer t;
                t.start();
                c.start(broker.url(), {}, scope, "C", newFolder.path() + "/", nullptr, nullptr);
                const int whole = w->QSOdict.size();
                if (waitFor([&] { return fresh.size() == whole; }, 60000))
                    joining.ms << msSince(t);
                else
                    std::printf("warning: the new position holds %d of %d contacts after 60 s\n", fresh.size(), whole);
                w->stationNetPanel().disconnectNetwork();
                QMetaObject::invokeMethod(&otherContext, [&] {
                    b->stop(true);
                    delete b;
                }, Qt::BlockingQueuedConnection);
                otherThread.quit();
                otherThread.wait();
            }
        }

        // Where the time of logging goes.
        Stats floor, bothFiles, serialise, autosave, logfile, refresh, marks, score, chart, dupes;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const QByteArray contacts = NativeLog::serializeAutosave(w->QSOdict);
            serialise.ms << msSince(t);
            // The floor: the bytes of "autosave.json" written durably, nothing else.
            t.restart();
            FileSaver::writeAtomically(env.workdir + NativeLog::autosaveFileName(), contacts);
            floor.ms << msSince(t);
            // What logging must write: "autosave.json" and the log file, side by side.
            const QByteArray logFile = NativeLog::serializeLogFile(w->configdict, w->QSOdict);
            t.restart();
            FileSaver::writeAllAtomically({{env.workdir + NativeLog::autosaveFileName(), contacts},
                                           {w->prefs.lastAutosaveFile, logFile}},
                                          nullptr);
            bothFiles.ms << msSince(t);
            t.restart();
            w->autosavenow();
            autosave.ms << msSince(t);
            t.restart();
            w->menu_savelogstofile(w->prefs.lastAutosaveFile);
            logfile.ms << msSince(t);
            t.restart();
            w->UI_Update_Statstable();
            refresh.ms << msSince(t);
            t.restart();
            w->UI_Helper_Treeview_MarkErrors();
            marks.ms << msSince(t);
            t.restart();
            w->calculate_score_zefa();
            score.ms << msSince(t);
            t.restart();
            w->UI_Helper_Create_Rate_Chart();
            chart.ms << msSince(t);
            t.restart();
            w->QSO_Update_DUPE_state();
            dupes.ms << msSince(t);
            QTest::qWait(50);
        }

        // A change of the search text: the list rebuilt from the matching records.
        Stats search;
        QLineEdit *searchField = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_QSO_Filter"));
        const QStringList searches = {"OE3", "OE1A", "40 SSB", "OE", "", "07:1", "KHZ", "AM", ""};
        for (int i = 0; i < 18; ++i) {
            QElapsedTimer t;
            t.start();
            searchField->setText(searches.at(i % searches.size()) + (i >= 9 ? " " : ""));
            search.ms << msSince(t);
        }
        searchField->clear();

        // Deleting one contact (confirmed) and saving an edit, durable writes and refresh included.
        Stats deletion, editing;
        for (int i = 0; i < 10; ++i) {
            const QString id = w->QSOdict.ids().at(rng.bounded(w->QSOdict.size()));
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QElapsedTimer t;
            t.start();
            w->QSO_Del_Item(w->qsoListPanel().rowOfId(id));
            deletion.ms << msSince(t);
        }
        for (int i = 0; i < 10; ++i) {
            const QString id = w->QSOdict.ids().at(rng.bounded(w->QSOdict.size()));
            QElapsedTimer t;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<Edit_QSO *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                dialog->linedit_comment->setText(QStringLiteral("edited %1").arg(i));
                t.start();
                dialog->saveButton()->click();
            });
            w->QSO_Edit_Item(w->qsoListPanel().rowOfId(id));
            if (t.isValid())
                editing.ms << msSince(t);
        }

        // The evaluation alone after one delete and after one edit of a call (the dupe flags
        // renewed between, untimed, as the window does): the change itself, which the
        // evaluation follows as the log announces it, and showing score, tables, map codes and
        // rate counts afterwards.
        Stats evalDelete, evalEdit;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer t;
            t.start();
            w->QSOdict.remove(w->QSOdict.ids().at(rng.bounded(w->QSOdict.size())));
            double ms = msSince(t);
            w->QSO_Update_DUPE_state();
            t.restart();
            w->showEvaluationAgain();
            evalDelete.ms << ms + msSince(t);
        }
        for (int i = 0; i < 10; ++i) {
            const QString id = w->QSOdict.ids().at(rng.bounded(w->QSOdict.size()));
            QSOrecord edited = w->QSOdict.value(id);
            edited[QsoField::Callsign] = w->QSOdict.records().at(rng.bounded(w->QSOdict.size())).at(QsoField::Callsign);
            QElapsedTimer t;
            t.start();
            w->QSOdict.insert(id, edited);
            double ms = msSince(t);
            w->QSO_Update_DUPE_state();
            t.restart();
            w->showEvaluationAgain();
            evalEdit.ms << ms + msSince(t);
        }

        // Map render at dock size, off the GUI thread, and a PNG export.
        Stats parse, render, png;
        const QSize size = MapUpdater::imageSize(500, 300, w->contest.aspectratio);
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            MapUpdater m(w->contest.mapfilename, w->evaluationPanel().workedDistricts(), size.width(), size.height(), w->contest.aspectratio,
                         QString(), w->prefs.ColourBandList);
            parse.ms << msSince(t);
            t.restart();
            m.start();
            m.wait();
            render.ms << msSince(t);
        }
        for (int i = 0; i < 3; ++i) {
            MapUpdater m(w->contest.mapfilename, w->evaluationPanel().workedDistricts(), size.width(), size.height(), w->contest.aspectratio,
                         env.workdir + "map.png", w->prefs.ColourBandList);
            QElapsedTimer t;
            t.start();
            m.start();
            m.wait();
            png.ms << msSince(t);
        }

        Stats ratio;
        ratio.ms << (floor.median() > 0 ? logging.median() / floor.median() : 0);
        row("keystroke incl. partial-call dock", n, keys, "2 ms");
        row("  keystrokes of the first call", n, firstCallKeys);
        row("  keystrokes of the later calls", n, laterKeys);
        row("search-bar change", n, search, "50 ms");
        row("delete one contact (confirmed)", n, deletion, "100 ms");
        row("edit-save one contact", n, editing, "100 ms");
        row("  evaluation after a delete", n, evalDelete);
        row("  evaluation after an edit", n, evalEdit);
        row("floor: write autosave.json durably", n, floor);
        row("  both files side by side, durably", n, bothFiles);
        row("logging one contact (GUI thread)", n, logging, "2 x floor");
        row("  its GUI-thread CPU time", n, loggingCpu);
        Stats firstLogging;
        firstLogging.ms << logging.ms.constFirst();
        row("  the first step after start-up", n, firstLogging);
        row("  later steps that write the copy", n, loggingWithCopy);
        row("  the other later steps", n, loggingWithoutCopy);
        row("  network off, in turns with on", n, loggingOff);
        row("  network on, in turns with off", n, loggingNet);
        Stats extra, extraCpu;
        extra.ms << loggingNet.median() - loggingOff.median();
        extraCpu.ms << loggingNetCpu.median() - loggingOffCpu.median();
        std::printf("| %-34s | %6d | %9.2f | %9s | %-10s |\n", "  on - off (medians)", n, extra.median(), "",
                    "1 ms");
        QStringList pairs;
        for (double d : turnDiffs)
            pairs << QString::number(d, 'f', 2);
        std::printf("|   %-32s | %6d | %21s | %-10s |\n", "on - off, each pair of turns", n,
                    qPrintable(pairs.join(QLatin1Char(' '))), "");
        row("  GUI-thread CPU time, network off", n, loggingOffCpu);
        row("  GUI-thread CPU time, network on", n, loggingNetCpu);
        std::printf("| %-34s | %6d | %9.2f | %9s | %-10s |\n", "  CPU time on - off (medians)", n, extraCpu.median(),
                    "", "");
        row("  network on, B on this PC too", n, loggingNetB);
        row("  GUI-thread CPU time, B here too", n, loggingNetBCpu);
        row("  position -> position (loopback)", n, latency, "100 ms");
        row("new position receives whole log", n, joining, "5000 ms");
        std::printf("| %-34s | %6d | %9.2f | %9s | %-10s |\n", "  ratio logging / floor (medians)", n, ratio.median(),
                    "", "2.0");
        row("start-up until the list is shown", n, startup, n >= 50000 ? "1500 ms" : "");
        row("  serialise the contacts once", n, serialise);
        row("  autosavenow (serialise + write)", n, autosave);
        row("  Save: log file + autosave.json", n, logfile);
        row("  whole-log refresh (edit, delete)", n, refresh);
        row("    of the refresh: all error marks", n, marks);
        row("  score shown from the counts", n, score);
        row("  rate chart from the counts", n, chart);
        row("  dupe flags of the whole log", n, dupes);
        row("map template parse (GUI thread)", n, parse);
        row("map render at dock size (worker)", n, render, "100 ms");
        row("map render + PNG export (worker)", n, png);
        w.reset();
    }
    return 0;
}
