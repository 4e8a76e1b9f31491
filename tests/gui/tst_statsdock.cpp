// The statistics dock after logging: score caption, result overview, CW share, the coloured
// district, region and station tables, and the column actions.
#include "BrisolvaneZEFA.h"
#include "dialogs/Edit_QSO.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/MessageBox.h"
#include "gui/EvaluationForm.h"
#include "gui/GuiTestSupport.h"
#include "parts/EvaluationPanel.h"
#include "parts/RadioPanel.h"
#include "peers/FlrigStandIn.h"

#include <QInputDialog>
#include <QMenu>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtTest>
#include <memory>

namespace {
const QString kPad(25, ' ');

QColor background(QTableWidgetItem *item)
{
    return item ? item->background().color() : QColor();
}

// Every cell background of a table, row by row.
QStringList backgrounds(QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            out << (table->item(r, c) ? table->item(r, c)->text() + "=" + background(table->item(r, c)).name(QColor::HexArgb)
                                      : QString());
    return out;
}

void chooseEntry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    menu->close();
}
} // namespace

class TestStatsDock : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<GuiTest::EvaluationForm> form; // the evaluation's widgets, by object name
    GuiTest::EvaluationForm &f() const { return *form; }

    void start()
    {
        env = std::make_unique<GuiTest::Environment>();
        w = std::make_unique<BrisolvaneZEFA>();
        form = std::make_unique<GuiTest::EvaluationForm>(w.get());
        QCOMPARE(form->missing, QStringList());
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded()); // the deferred start-up has run
        settleCallList();
        w->ui->action_UseSystemtimeforQSO->setChecked(false);
        w->setConfigText(ConfigKey::Contestdate, "2024-10-26");
    }

    // The call-list download of the start and of the first contact reloads the lists and
    // rebuilds the tables when it ends.
    void settleCallList() { QTRY_VERIFY_WITH_TIMEOUT(w->updateOECalllist.isNull(), 20000); }

    Ui_MainWindow &u() { return *w->ui; }

    void logContact(const QString &call, const QString &band, const QString &mode, const QString &exchange,
                    const QString &hhmm)
    {
        const int before = w->QSOdict.size();
        u().comboBox_QSOband->setCurrentText(band);
        u().comboBox_QSOmode->setCurrentText(mode);
        u().timeQSO->setTime(QTime::fromString(hhmm, "HHmm"));
        u().lineEdit_Othercall->setText(call);
        u().lineEdit_districtdirect->setText(exchange);
        w->QSO_Add_new_contact();
        QCOMPARE(w->QSOdict.size(), before + 1);
        settleCallList();
    }

    QColor colour(int index) const { return QColor(w->prefs.ColourBandList.at(index)); }

    void finish() { GuiTest::finish(w, env); }

    // What the random logs below are made of.
    struct Pools {
        QStringList calls = {"OE1AAA", "OE1AAA/P", "OE2BBB", "OE3CCC", "OE9ZZZ", "DL1XYZ"};
        QStringList exchanges;
        QStringList times = {"0500", "0630", "0800", "0801", "0900", "1400", "1530", "1700", "2359"};
        QStringList bandFields = {"80", "40", "f3650000.0", "f7050000.0", "f3900000.0", "f14200000.0"};
        QStringList modes = {"SSB", "CW"};
    };

    // A log loaded as at start: dupes, multiplier stations, all segments, bands and frequencies.
    Pools loadRandomLog(QRandomGenerator &rng)
    {
        w->setConfigText(ConfigKey::Category, "MIX");
        Pools p;
        p.calls << w->calllist.multicalls.mid(0, 3);
        p.calls << w->calllist.multicalls.value(0) + "/P";
        p.exchanges = w->districtlist.mid(0, 12) << "XX" << "ZZ";
        const auto pick = [&rng](const QStringList &l) { return l.at(rng.bounded(l.size())); };
        for (int i = 0; i < 400; ++i) {
            const QString id = QString::number(i);
            const QString mode = pick(p.modes);
            w->QSOdict.insert(id, {id, "2024-10-26 " + pick(p.times) + "00", pick(p.calls), pick(p.bandFields), mode,
                                   "59", "59", pick(p.exchanges), "", "", "", ""});
        }
        w->QSO_Update_DUPE_state();
        w->rebuildQsoList();
        w->UI_Update_Statstable();
        return p;
    }

    // The radio as the next contact finds it: connected and showing `khz` (as its label
    // writes it), or not connected for "". Connected, the contact carries its frequency.
    void setRadio(const FlrigStandIn &radio, const QString &khz)
    {
        RadioPanel &panel = w->radioPanel();
        QAction *connect = w->findChild<QAction *>("action_CAT_flRigconnect");
        QLabel *label = w->findChild<QLabel *>("label_CATfrequency");
        QVERIFY(connect && label);
        if (khz.isEmpty()) {
            if (panel.radioConnected())
                connect->trigger();
            QVERIFY(!panel.radioConnected());
            return;
        }
        QVERIFY(radio.set("vfo", khz.toDouble() * 1000));
        if (!panel.radioConnected()) {
            connect->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(panel.radioConnected(), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(label->text() == khz && panel.contactBandField().startsWith('f'), 5000);
    }

    // What the window shows now equals what counting the whole log again shows.
    void compareWithFullRefresh()
    {
        const QStringList followed = shownEvaluation();
        w->UI_Update_Statstable();
        const QStringList full = shownEvaluation();
        QCOMPARE(followed.size(), full.size());
        for (int k = 0; k < full.size(); ++k)
            QCOMPARE(followed.at(k), full.at(k));
    }

private slots:
    void cleanup() { finish(); }

    void scoreAndTablesAfterLogging()
    {
        start();
        w->setConfigText(ConfigKey::Category, "MIX");
        w->setConfigText(ConfigKey::OffgridTrue, "True");
        logContact("OE1AAA", "80", "CW", "AM", "0600");
        logContact("OE1AAA", "80", "CW", "AM", "0601"); // dupe: not scored again
        logContact("OE2BBB", "40", "SSB", "AM", "0610");
        logContact("OE0XKM/P", "80", "SSB", "WI", "1500");
        logContact("OE3CCC", "80", "SSB", "XX", "0900");

        // D 3 (AM, WI | AM), R 6 (OE380, OE340, OE180), M 1, O 2, N 4.
        QCOMPARE(f().label_score->text(), QString("5 QSO | 48 Punkte"));
        QCOMPARE(w->claimed_score, 48);
        QCOMPARE(w->qso_mode_band_timespan,
                 QStringList({"OE1AAACW801", "OE2BBBSSB401", "OE0XKM/PSSB802", "OE3CCCSSB800"}));
        QVERIFY(w->qso_mode_band_timespan_set.contains("OE0XKM/PSSB802"));
        QCOMPARE(w->evaluationPanel().segmentCounts().segments(), QStringList({"1", "2", "0"}));
        const QString summary = f().label_zefaresults->text();
        QVERIFY(summary.startsWith("\nÜbersicht    | Multi" + kPad + "\n"));
        QVERIFY(summary.contains("Bezirke      | 3" + kPad + "\nBundesländer | 6" + kPad + "\n"));
        QVERIFY(summary.contains("Wertungs QSO | 4\n\n====================\nVon 0500-0800 UTC: \n"
                                 "Band Mode | Anz. QSO\n80 | CW   :    1\n40 | SSB  :    1\n"));
        QVERIFY(summary.endsWith("Außerhalb Zeit(en):\n80 | SSB  :    1\n"));
        QCOMPARE(w->evaluationPanel().workedDistricts().value("80"), QStringList({"AM", "WI"}));
        QCOMPARE(w->evaluationPanel().workedDistricts().value("40"), QStringList({"AM"}));

        // One CW contact out of four.
        QVERIFY(!f().progressBar_CW_QSO->isHidden());
        QCOMPARE(f().progressBar_CW_QSO->value(), 25);
        QVERIFY(f().progressBar_CW_QSO->styleSheet().contains("lightgreen"));
        QCOMPARE(f().label_mixed_status->text(), QString("Mix Einreichung möglich"));

        // District table: every code of the list, as many per row as the dock's width fits.
        QTableWidget *districts = f().tableWidget_stats;
        const int perRow = w->prefs.statstableexchcolumns;
        QVERIFY(perRow > 0);
        QCOMPARE(districts->columnCount(), perRow);
        QCOMPARE(districts->rowCount(), (w->districtlist.size() + perRow - 1) / perRow);
        QCOMPARE(districts->item(0, 0)->text(), w->districtlist.first());
        QCOMPARE(GuiTest::cellWithText(districts, "AM")->toolTip(), w->oedistrictsdict.find("AM")->name);
        QCOMPARE(background(GuiTest::cellWithText(districts, "AM")), colour(2));
        QCOMPARE(background(GuiTest::cellWithText(districts, "WI")), colour(0));
        QCOMPARE(background(GuiTest::cellWithText(districts, "HA")), w->evaluationPanel().cellBaseColour());

        // Region table: row 0 for 80, row 1 for 40.
        QTableWidget *regions = f().tableWidget_stats_oe;
        QCOMPARE(regions->rowCount(), 2);
        QCOMPARE(regions->columnCount(), 9);
        QCOMPARE(regions->verticalHeaderItem(1)->text(), QString("40"));
        QCOMPARE(regions->item(0, 2)->text(), QString("OE3"));
        QCOMPARE(background(regions->item(0, 2)), colour(0));
        QCOMPARE(background(regions->item(0, 0)), colour(0));
        QCOMPARE(background(regions->item(1, 2)), colour(1));
        QCOMPARE(background(regions->item(1, 0)), w->evaluationPanel().cellBaseColour());
        QCOMPARE(background(regions->item(0, 8)), w->evaluationPanel().cellBaseColour());

        // Station table: the multiplier calls in ascending order.
        QTableWidget *stations = f().tableWidget_stats_callmultis;
        QVERIFY(!stations->isHidden());
        QVERIFY(!f().label_multicalls->isHidden());
        QCOMPARE(stations->columnCount(), w->evaluationPanel().stationColumns());
        QCOMPARE(stations->item(0, 0)->text(), QString("OE0XBR"));
        QCOMPARE(background(GuiTest::cellWithText(stations, "OE0XKM")), colour(0));
        QCOMPARE(background(GuiTest::cellWithText(stations, "OE0XNB")), w->evaluationPanel().cellBaseColour());
    }

    // Everything the evaluation shows after a contact was logged on top of a log: the score
    // and its keys, the overview, the CW share, the three tables, the marks of every list row
    // and the counts of the rate chart.
    QStringList shownEvaluation()
    {
        QStringList out;
        out << f().label_score->text() << f().label_zefaresults->text() << QString::number(w->claimed_score)
            << QString::number(f().progressBar_CW_QSO->value()) << f().progressBar_CW_QSO->styleSheet()
            << QString::number(f().progressBar_CW_QSO->isHidden()) << f().label_mixed_status->text();
        out << w->qso_mode_band_timespan << QString::number(w->qso_mode_band_timespan_set.size());
        const EvaluationPanel &panel = w->evaluationPanel();
        for (const QString &segment : panel.segmentCounts().segments())
            for (const QString &row : panel.segmentCounts().rows(segment))
                out << segment + "/" + row + "/" + QString::number(panel.segmentCounts().value(segment, row));
        out << panel.workedDistricts().value("80") << "|" << panel.workedDistricts().value("40");
        out << backgrounds(f().tableWidget_stats) << backgrounds(f().tableWidget_stats_oe)
            << backgrounds(f().tableWidget_stats_callmultis);
        const QAbstractItemModel *list = u().treeWidget->model();
        for (int r = 0; r < list->rowCount(); ++r)
            for (int c = 0; c < list->columnCount(); ++c)
                out << GuiTest::cellMark(list->index(r, 0), c).color().name(QColor::HexArgb)
                           + GuiTest::cellToolTip(list->index(r, 0), c);
        const Rates::HourCounts &hours = w->evaluationPanel().counted()->hours();
        for (auto it = hours.perHourBand.cbegin(); it != hours.perHourBand.cend(); ++it) {
            QStringList perBand;
            for (int n : it.value())
                perBand << QString::number(n);
            out << it.key() + ":" + QString::number(hours.perHour.value(it.key())) + "=" + perBand.join(',');
        }
        // The chart drawn from these counts at one size (the shown one follows the dock's size).
        const QImage chart = Rates::drawChart(Rates::layoutChart(hours, w->prefs.ColourBandList, QSize(400, 300)));
        out << QString::number(qHash(QByteArray(reinterpret_cast<const char *>(chart.constBits()), int(chart.sizeInBytes()))));
        return out;
    }

    // A contact appended to a log shows exactly what counting the whole log again shows.
    void appendedContactMatchesFullRefresh()
    {
        start();
        QRandomGenerator rng(4711);
        const Pools p = loadRandomLog(rng);
        const QStringList &calls = p.calls;
        const QStringList &exchanges = p.exchanges;
        const QStringList &times = p.times;
        const QStringList &modes = p.modes;
        const auto pick = [&rng](const QStringList &l) { return l.at(rng.bounded(l.size())); };

        // A radio that some of the contacts are logged with, polled quickly.
        FlrigStandIn radio;
        QVERIFY(radio.running());
        RadioTiming timing = w->radioPanel().radioLinkTiming();
        timing.pollPeriodMs = 50;
        w->radioPanel().setRadioTiming(timing);
        GuiTest::onNextModal([&radio](QWidget *modal) {
            auto *d = qobject_cast<CATandCWSettingsDialog *>(modal);
            QVERIFY(d);
            d->catport->setValue(radio.port().toInt());
            d->accept();
        });
        w->menu_CAT_settings();

        for (int i = 1; i <= 30; ++i) {
            const QString freq = pick({"3650.00", "7050.00", "3900.00", "", ""});
            setRadio(radio, freq);
            if (QTest::currentTestFailed())
                return;
            logContact(pick(calls), pick({"80", "40"}), pick(modes), pick(exchanges), pick(times));
            if (i == 1 || i == 7 || i == 30) {
                compareWithFullRefresh();
                if (QTest::currentTestFailed())
                    return;
            }
        }
        setRadio(radio, QString());
        QCOMPARE(w->QSOdict.size(), 430);
        // Contacts logged with the radio carry its frequency.
        const QVector<QSOrecord> &records = w->QSOdict.records();
        QVERIFY(std::any_of(records.cbegin() + 400, records.cend(),
                            [](const QSOrecord &r) { return r.at(3).startsWith('f'); }));
        // The log really holds what the comparison is about.
        QVERIFY(w->qso_mode_band_timespan.size() < 430);                 // dupes
        QVERIFY(w->evaluationPanel().segmentCounts().segments().size() == 3); // segments 1, 2 and outside
        QVERIFY(!f().label_zefaresults->text().contains("St. öff. Int.| 0 "));  // multiplier stations
    }

    // An edited or a deleted contact shows exactly what counting the whole log again shows,
    // and the evaluation follows the change instead of counting the log anew.
    void editedOrDeletedContactMatchesFullRefresh()
    {
        start();
        QRandomGenerator rng(815);
        const Pools p = loadRandomLog(rng);
        for (int i = 0; i < 12; ++i) {
            const QStringList ids = w->QSOdict.ids();
            const QString id = ids.at(rng.bounded(ids.size()));
            const LogEvaluation *counted = w->evaluationPanel().counted();
            QVERIFY(counted);
            if (i % 3 == 0) {
                MessageBox::setNextAnswer(QMessageBox::Ok);
                w->QSO_Del_Item(w->rowOfId(id));
                QVERIFY(!w->QSOdict.contains(id));
            } else {
                // Another record's call, so that dupes come and go; every other edit moves
                // the contact to another exchange too.
                const QString call = w->QSOdict.records().at(rng.bounded(ids.size())).at(QsoField::Callsign);
                const QString exchange = p.exchanges.at(rng.bounded(p.exchanges.size()));
                bool reached = false;
                GuiTest::onNextModal([&](QWidget *modal) {
                    auto *dialog = qobject_cast<Edit_QSO *>(modal);
                    QVERIFY(dialog);
                    reached = true;
                    dialog->linedit_othercall->setText(call);
                    if (i % 3 == 2)
                        dialog->linedit_exchange->setText(exchange);
                    dialog->saveButton()->click();
                });
                w->QSO_Edit_Item(w->rowOfId(id));
                QVERIFY(reached);
                QCOMPARE(w->QSOdict.value(id).at(QsoField::Callsign), call);
            }
            QCOMPARE(w->evaluationPanel().counted(), counted); // followed, not counted anew
            compareWithFullRefresh();
            if (QTest::currentTestFailed())
                return;
        }
    }

    void columnCountFromContextMenu()
    {
        start();
        logContact("OE1AAA", "40", "SSB", "AM", "0600");
        int preset = 0, minimum = 0, maximum = 0;
        QString title, label;
        // Every resize of the dock refits the column count; the program's own lock holds the
        // fit off, so the count is known while the dialog is open.
        w->evaluationPanel().holdColumnFit(true);
        w->prefs.statstableexchcolumns = 9;
        GuiTest::onNextPopup([](QMenu *menu) { chooseEntry(menu, "Setze Anzahl Spalten"); });
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            label = dialog->labelText();
            preset = dialog->intValue();
            minimum = dialog->intMinimum();
            maximum = dialog->intMaximum();
            dialog->setIntValue(12);
            dialog->accept();
        });
        w->evaluationPanel().statsContextMenu(QPoint(5, 5));
        QCOMPARE(title, QString("Anzahl Spalten wählen"));
        QCOMPARE(label, QString("Zwischen 5 und 25"));
        QCOMPARE(preset, 9); // the count in force when the dialog opened
        QCOMPARE(minimum, 5);
        QCOMPARE(maximum, 25);
        QCOMPARE(w->prefs.statstableexchcolumns, 12);
        QCOMPARE(w->prefs.statstableexchcolumns, 12);
        QCOMPARE(f().tableWidget_stats->columnCount(), 12);
        QCOMPARE(f().tableWidget_stats->rowCount(), (w->districtlist.size() + 11) / 12);
        QCOMPARE(background(GuiTest::cellWithText(f().tableWidget_stats, "AM")), colour(1)); // refreshed after the build

        // Cancelling keeps the count and still rebuilds the tables.
        f().tableWidget_stats->setColumnCount(3);
        GuiTest::onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        w->evaluationPanel().chooseColumns();
        QCOMPARE(w->prefs.statstableexchcolumns, 12);
        QCOMPARE(f().tableWidget_stats->columnCount(), 12);
        QCOMPARE(background(GuiTest::cellWithText(f().tableWidget_stats, "AM")), colour(1));
        w->evaluationPanel().holdColumnFit(false);
    }

    void automaticFit()
    {
        start();
        logContact("OE1AAA", "80", "SSB", "AM", "0600");
        w->prefs.statstableexchcolumns = 1000;
        GuiTest::onNextPopup([](QMenu *menu) { chooseEntry(menu, "Automatisch Anpassen"); });
        w->evaluationPanel().statsContextMenu(QPoint(5, 5));
        const int columns = w->prefs.statstableexchcolumns;
        QVERIFY(columns >= 1);
        QVERIFY(columns != 1000);
        QVERIFY(!w->evaluationPanel().columnFitHeld());
        QCOMPARE(f().tableWidget_stats->columnCount(), columns);
        QCOMPARE(f().tableWidget_stats->rowCount(), (w->districtlist.size() + columns - 1) / columns);
        QVERIFY(w->evaluationPanel().stationColumns() >= 1);
        QCOMPARE(f().tableWidget_stats_callmultis->columnCount(), w->evaluationPanel().stationColumns());
        QCOMPARE(background(GuiTest::cellWithText(f().tableWidget_stats, "AM")), colour(0));
    }

    void contestWithoutPoints()
    {
        start();
        w->setConfigText(ConfigKey::Category, "SSB");
        logContact("OE1AAA", "80", "SSB", "AM", "0600");
        QCOMPARE(w->claimed_score, 1 * (2 + 1));
        QVERIFY(f().progressBar_CW_QSO->isHidden());
        QVERIFY(f().label_mixed_status->isHidden());

        QVERIFY(w->menu_set_contesttype("ZEFA_VHF_UHF.contest"));
        QCOMPARE(w->claimed_score, 0); // no points: no score of the earlier contest is kept
        logContact("OE2BBB", "2m", "FM", "WI", "0800");
        logContact("OE3CCC", "70cm", "FM", "AM", "0801");
        QCOMPARE(f().label_score->text(), QString("3 QSO"));
        QCOMPARE(w->statusBar()->currentMessage(), QString("QSO: 3"));
        QCOMPARE(f().label_zefaresults->text(), QString("\n====================\n"
                                                         "Außerhalb Zeit(en):\n"
                                                         "80 | SSB  :    1\n"
                                                         "Von 0700-0900 UTC: \n"
                                                         "Band Mode | Anz. QSO\n"
                                                         "70cm | FM :    1\n"
                                                         "2m | FM   :    1\n"));
        QCOMPARE(w->claimed_score, 0);

        QTableWidget *regions = f().tableWidget_stats_oe;
        QCOMPARE(regions->verticalHeaderItem(0)->text(), QString("2m"));
        // The 80 m contact of the earlier contest still colours row 0; 2m and 70cm colour no region.
        QCOMPARE(background(regions->item(0, 2)), colour(0));
        QCOMPARE(background(regions->item(0, 0)), w->evaluationPanel().cellBaseColour());
        QCOMPARE(background(regions->item(1, 2)), w->evaluationPanel().cellBaseColour());
        QCOMPARE(background(GuiTest::cellWithText(f().tableWidget_stats, "WI")), colour(0));
        QCOMPARE(background(GuiTest::cellWithText(f().tableWidget_stats, "AM")), colour(2));
    }

    void noMultiplierStationsHideTheirTable()
    {
        start();
        w->calllist.multicalls.clear();
        w->UI_Create_stats_table();
        QVERIFY(f().tableWidget_stats_callmultis->isHidden());
        QVERIFY(f().label_multicalls->isHidden());
    }
};

QTEST_MAIN(TestStatsDock)
#include "tst_statsdock.moc"
