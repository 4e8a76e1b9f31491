// The exchange list and the call list: loading, download, exchange caption, viewer.
#include "BrisolvaneZEFA.h"

#include "core/Logging.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UserShowExchangelist.h"
#include "net/LogUploader.h"
#include "net/Transfers.h"

#include <QDebug>
#include <QStatusBar>
#include <QTimer>

// Reads the exchange codes and the known calls from disk into oedistrictsdict and calllist, which
// the caption, the viewer and the partial-call dock then read. A failed read of the exchange list
// is put before the operator, one of the call list goes to the log. A download of the call list
// runs by itself and reports by signal; the handler reads the list from disk again and then renews
// the statistics.
void BrisolvaneZEFA::startup_load_defaultdistricts()
{
    const ListReadResult r = readExchangeList(contest.execfilename, oedistrictsdict);
    if (r.ok) {
        qInfo().noquote() << QStringLiteral("Exchange list loaded: %1 codes from %2").arg(oedistrictsdict.size()).arg(contest.execfilename);
        return;
    }
    ZEFA_CRITICAL().noquote() << "Error loading Exchange definition file " + r.error;
    // The operator must know that codes may be missing; the box waits until the window
    // is up, since this also runs while the window is built.
    constexpr int shownRows = 10;
    QString text = QStringLiteral("Die Exchange-Liste konnte nicht vollständig gelesen werden:\n\n")
                   + r.problems.mid(0, shownRows).join(QLatin1Char('\n'));
    // With 13 problems the box lists the first 10 and adds "… und 3 weitere"; with 10 or fewer the
    // line is left out.
    if (r.problems.size() > shownRows)
        text += QStringLiteral("\n… und %1 weitere").arg(r.problems.size() - shownRows);
    statusBar()->showMessage(QStringLiteral("Exchange-Liste fehlerhaft: ") + r.problems.first(), 15000);
    // The text is captured by value because the lambda runs from the event loop, after this method
    // has returned.
    QTimer::singleShot(0, this, [this, text] {
        MessageBox::warning(this, QStringLiteral("Exchange-Liste fehlerhaft"), text);
    });
}

void BrisolvaneZEFA::startup_load_oecalls()
{
    bool fromTmp = false;
    const QString path = callListPath(prefs.defaultSavefolder, appdir, &fromTmp);
    qInfo() << (fromTmp ? "Loading OeCallList from tmp file" : "Loading OeCallList from default file");
    const ListReadResult r = readCallList(path, calllist);
    if (!r.ok)
        qWarning().noquote() << "Error loading OeCallList " + r.error;
    else
        qInfo().noquote() << QStringLiteral("OeCallList loaded: %1 calls from %2").arg(calllist.knownoecalls.size()).arg(path);
}

void BrisolvaneZEFA::Ui_HelperUpdateCalllist()
{
    // A new download per trigger; an older one finishes on its own and then goes.
    OECalllist_Update *download = transfers->downloadCallList(prefs.defaultSavefolder, servers.callListURL);
    // Connected before start(), so that even a download that ends at once is heard.
    connect(download, &OECalllist_Update::signal, this, &BrisolvaneZEFA::UI_Signal_OECalllistUpdate_done);
    updateOECalllist = download;
    download->start();
}

void BrisolvaneZEFA::UI_Signal_OECalllistUpdate_done(const QString &statusmessage)
{
    qInfo().noquote() << "Neue Liste der OE Rufzeichen geladen: " + statusmessage;
    statusBar()->showMessage(statusmessage, 5000);
    // Read before the two statistics calls, so that they run with the new list in place.
    startup_load_oecalls();
    UI_Create_stats_table();
    UI_Update_Statstable();
}

void BrisolvaneZEFA::UI_update_exchange_label()
{
    ui->label_qsodist->setText(exchangeLabelText(ui->lineEdit_districtdirect->text(), oedistrictsdict, contest.execname));
}

void BrisolvaneZEFA::UI_Helper_View_Exchanges()
{
    UserShowExchangelist dialog(exchangeViewerLines(oedistrictsdict), this);
    dialog.exec();
}
