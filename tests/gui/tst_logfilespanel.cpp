// The log files part on its own: widgets of the test's own, no main window; the log is a
// QsoLog of the test, and the rest of the program is a set of recorded callbacks.
#include "contest/ContestDefinition.h"
#include "core/AppSettings.h"
#include "dialogs/MessageBox.h"
#include "gui/GuiTestSupport.h"
#include "logfile/NativeLog.h"
#include "logfile/QsoLog.h"
#include "parts/LogFilesPanel.h"

#include <QAction>
#include <QComboBox>
#include <QStatusBar>
#include <QtTest>
#include <memory>

namespace {
// The part's widgets, as a window would place them.
struct Form {
    QWidget window;
    QAction *save = new QAction(&window);
    QComboBox *band = new QComboBox(&window);
    QComboBox *mode = new QComboBox(&window);
    QStatusBar *statusBar = new QStatusBar(&window);

    Form()
    {
        band->addItems({"80", "40"});
        mode->addItems({"SSB", "CW"});
        save->setEnabled(false);
    }

    LogFilesPanel::Widgets widgets()
    {
        LogFilesPanel::Widgets w;
        w.save = save;
        w.band = band;
        w.mode = mode;
        w.statusBar = statusBar;
        w.dialogParent = &window;
        return w;
    }
};

QSOrecord rec(const QString &id, const QString &call, const QString &band, const QString &mode)
{
    return {id, Now::utc().toString("yyyy-MM-dd HHmmss"), call, band, mode, "59", "59", "AM", "", "", "", ""};
}
} // namespace

class TestLogFilesPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<QSettings> settings;
    Preferences prefs;
    ContestDefinition contest;
    ordered_json config;
    std::unique_ptr<QsoLog> log;
    std::unique_ptr<Form> form;
    std::unique_ptr<LogFilesPanel> panel;
    QStringList calls;  // the callbacks the part made, in order
    QStringList titles; // the current files the window's title was asked to name

    void build()
    {
        panel.reset();
        form = std::make_unique<Form>();
        auto note = [this](const char *what) { return [this, what] { calls << what; }; };
        LogFilesPanel::Context context{prefs, *settings, contest, *log, config};
        context.bandOf = [](double hz) { return hz < 5e6 ? QStringLiteral("80") : QStringLiteral("40"); };
        context.loadConfig = [this] {
            calls << "loadConfig";
            config = JsonText::parse(GuiTest::Environment::stationConfig());
        };
        context.saveConfig = note("saveConfig");
        context.showConfig = note("showConfig");
        context.applyFontSize = note("applyFontSize");
        context.switchContest = [this](const QString &file) {
            calls << "switchContest " + file;
            return true;
        };
        context.clearLog = [this] {
            calls << "clearLog";
            log->clear();
        };
        context.confirmClearLog = [this](const QString &message) { calls << "confirmClearLog " + message; };
        context.listFollows = note("listFollows");
        context.evaluationFollows = note("evaluationFollows");
        context.offerNewExercise = note("offerNewExercise");
        context.prepareEntry = note("prepareEntry");
        context.network.writeState = note("writeState");
        context.network.leaveExercise = note("leaveExercise");
        context.network.followExercise = note("followExercise");
        context.network.imported = note("imported");
        context.network.saveState = note("saveState");
        panel = std::make_unique<LogFilesPanel>(form->widgets(), context);
        connect(panel.get(), &LogFilesPanel::titleNames, this, [this](const QString &path) { titles << path; });
    }

private slots:
    void init()
    {
        env = std::make_unique<GuiTest::Environment>();
        settings = std::make_unique<QSettings>(ZefaSettings::organisation(), ZefaSettings::application());
        prefs = Preferences();
        prefs.defaultSavefolder = env->workdir;
        contest = ContestDefinition::builtIn(QStringLiteral(ZEFA_SOURCE_DATA_DIR), ZefaSettings::ServerAddresses());
        config = ordered_json::object();
        log = std::make_unique<QsoLog>();
        calls.clear();
        titles.clear();
        MessageBox::clearRecord();
    }
    void cleanup()
    {
        panel.reset();
        form.reset();
        log.reset();
        settings.reset();
        env.reset();
        QCOMPARE(MessageBox::unexpected(), QStringList());
    }

    // Contacts saved as they come, Save As making a current file, and a new part reading the
    // autosave file back with the last contact's band and mode.
    void savesAndReloads()
    {
        build();
        config = JsonText::parse(GuiTest::Environment::stationConfig());
        log->insert("0", rec("0", "OE0AAA", "80", "SSB"));
        bool ranMeanwhile = false;
        panel->saveChangedLog(LogFilesPanel::LogChange::Appended, [&] { ranMeanwhile = true; });
        QVERIFY(ranMeanwhile);
        QCOMPARE(calls, QStringList{"writeState"});
        QSOStore onDisk;
        QVERIFY(NativeLog::readAutosave(env->workdir + "autosave.json", onDisk, nullptr));
        QCOMPARE(onDisk.ids(), QStringList{"0"});

        FileDialog::setNextFileName(env->workdir + "Fieldday");
        panel->saveLogTo(QString());
        const QString file = env->workdir + "Fieldday.ZEFA";
        QCOMPARE(prefs.lastAutosaveFile, file);
        QCOMPARE(titles, QStringList{file});
        QVERIFY(form->save->isEnabled());
        QCOMPARE(ZefaSettings::value(*settings, SettingsKey::lastAutosaveFile).toString(), file);

        // The next contact goes into the current file too.
        log->insert("1", rec("1", "OE0BBB", "f7030000", "CW"));
        panel->saveChangedLog(LogFilesPanel::LogChange::Appended, [] {});
        NativeLog::LogFileContent content;
        QVERIFY(NativeLog::readLogFile(file, content, nullptr));
        QCOMPARE(content.qsos.ids(), QStringList({"0", "1"}));
        QVERIFY(!panel->lastWriteFailed());

        // Reloaded by another part: the contacts, the last one's band (from its frequency) and mode.
        panel.reset();
        log = std::make_unique<QsoLog>();
        calls.clear();
        build();
        QVERIFY(!panel->reloaded());
        panel->reloadAutosave();
        QVERIFY(panel->reloaded());
        QCOMPARE(log->ids(), QStringList({"0", "1"}));
        QCOMPARE(form->band->currentText(), QString("40"));
        QCOMPARE(form->mode->currentText(), QString("CW"));
        QCOMPARE(form->statusBar->currentMessage(), QString("Loaded 2 entries"));
        QCOMPARE(calls, QStringList({"loadConfig", "applyFontSize", "listFollows", "evaluationFollows"}));
        // The replaced log is prepared for the next contact once the program is idle.
        QVERIFY(panel->preparationDue());
        QTRY_VERIFY(!panel->preparationDue());
        QCOMPARE(calls.last(), QString("prepareEntry"));
    }

    // A write that fails is told once in a box and every time in the status bar; the next
    // write that succeeds ends the run of failures. A file that cannot be read leaves the log
    // and everything else as they were.
    void failuresAreToldAndChangeNothing()
    {
        build();
        GuiTest::Environment::writeFile(env->workdir + "plainfile", "x");
        prefs.defaultSavefolder = env->workdir + "plainfile/";
        log->insert("0", rec("0", "OE0FAA", "80", "SSB"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        for (int round = 0; round < 2; ++round) {
            panel->writeAutosave();
            QVERIFY(panel->lastWriteFailed());
            QCOMPARE(MessageBox::shown().size(), 1);
            QVERIFY2(form->statusBar->currentMessage().startsWith("Speichern fehlgeschlagen: " + env->workdir + "plainfile/"),
                     qPrintable(form->statusBar->currentMessage()));
        }
        MessageBox::clearRecord();
        QString failure;
        QVERIFY(!panel->writeAutosaveCopy(&failure));
        QVERIFY2(failure.startsWith(env->workdir + "plainfile/autosave"), qPrintable(failure));
        QVERIFY(MessageBox::shown().isEmpty()); // the caller tells the operator
        prefs.defaultSavefolder = env->workdir;
        panel->writeAutosave();
        QVERIFY(!panel->lastWriteFailed());

        const QString bad = env->workdir + "bad.ZEFA";
        GuiTest::Environment::writeFile(bad, "{\"0\": []}");
        calls.clear();
        for (int round = 0; round < 2; ++round) {
            MessageBox::setNextAnswer(QMessageBox::Ok);
            if (round == 0)
                panel->openLogFile(bad);
            else
                panel->importLogFile(bad);
            QCOMPARE(MessageBox::shown().size(), 1);
            QVERIFY2(MessageBox::shown().first().contains(bad), qPrintable(MessageBox::shown().first()));
            MessageBox::clearRecord();
        }
        QCOMPARE(log->ids(), QStringList{"0"});
        QCOMPARE(calls, QStringList());
        QVERIFY(prefs.lastAutosaveFile.isEmpty());
        QVERIFY(!form->save->isEnabled());
    }
};

QTEST_MAIN(TestLogFilesPanel)
#include "tst_logfilespanel.moc"
