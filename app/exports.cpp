// Contest log and ADIF export.
#include "BrisolvaneZEFA.h"
#include "core/FileSaver.h"
#include "dialogs/MessageBox.h"
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"

#include <QDebug>
#include <QStatusBar>

namespace {
// Writes the log as a contest log or as ADIF, either to a file the user picks or to a fixed file
// for submission. Both exports follow the same path: check or build the content, settle the
// target, write it, then report left-out records and show a closing box. The result carries the
// path, whether the file was written and the reason if not. With submitlognow there is no file
// dialog and no closing box; quiet only mutes the failure boxes.
QString blanks45() { return QString(45, QLatin1Char(' ')); }

// "['a', 'b']"
QString problemList(const QStringList &problems)
{
    QStringList quoted;
    for (const QString &p : problems)
        quoted << QLatin1Char('\'') + p + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// At most `shown` of the named records, one a line, and how many more there are.
QString leftOutLines(const QStringList &skipped, int shown = 20)
{
    // mid copes with shorter lists. With 23 records and a limit of 20, the result is 20 lines and
    // "... und 3 weitere".
    QStringList lines = skipped.mid(0, shown);
    if (skipped.size() > shown)
        lines << QStringLiteral("... und %1 weitere").arg(skipped.size() - shown);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// The daily log names every skipped record, while the status bar gives the number and only the
// first one, for 30 seconds.
void BrisolvaneZEFA::reportLeftOut(const QString &path, const QStringList &skipped, bool submission)
{
    if (skipped.isEmpty())
        return;
    qWarning().noquote() << "Records left out of" << path << ":" << skipped.join(QStringLiteral("; "));
    // A submission runs without boxes; the status bar says what the submitted log lacks.
    if (submission)
        statusBar()->showMessage(QStringLiteral("Im eingereichten Log fehlen %1 QSO ohne gültiges Rufzeichen: ")
                                         .arg(skipped.size())
                                     + skipped.first(),
                                 30000);
}

void BrisolvaneZEFA::menu_export_cabrillo(bool submitlognow) { exportCabrillo(submitlognow); }

void BrisolvaneZEFA::menu_export_adif(bool submitlognow) { exportAdif(submitlognow); }

BrisolvaneZEFA::ExportResult BrisolvaneZEFA::exportCabrillo(bool submitlognow, bool quiet)
{
    ExportResult result;
    ContestLog::Input in;
    in.config = configdict;
    in.contestname = contest.contestname;
    in.claimedScore = claimed_score;
    in.version = version();
    in.platformId = ContestLog::platformId();
    // Building comes before the file dialog, so a log that cannot be built fails without asking
    // for a name.
    const ContestLog::Output log = ContestLog::build(in, QSOdict);
    if (!log.ok) {
        result.reason = log.error;
        qWarning().noquote() << "Contest log not written:" << log.error;
        if (!quiet)
            MessageBox::warning(nullptr, QStringLiteral("Logexport"),
                                QStringLiteral("Log kann nicht erstellt werden. ") + log.error);
        return result;
    }

    if (submitlognow) {
        // Both exports use this same file for submissions, so a later one replaces the earlier.
        // The name is joined directly to the folder, which therefore has to end with a separator.
        result.path = prefs.defaultSavefolder + QStringLiteral("submitlog.tmp");
    } else {
        result.path = FileDialog::getSaveFileName(nullptr, QStringLiteral("Export ZEFA Log"), prefs.defaultSavefolder,
                                                  QStringLiteral("ZEFA Logfile (*.log)"));
        // An empty path means the dialog was cancelled. It must be caught before the suffix is
        // added, or the path would become ".log".
        if (result.path.isEmpty()) {
            qWarning() << "Erron in creating Cabrillo like log file";
            result.reason = QStringLiteral("abgebrochen");
            return result;
        }
        if (!result.path.endsWith(QLatin1String(".log")))
            result.path += QStringLiteral(".log");
    }

    const FileSaver::Result saved = FileSaver::writeAtomically(result.path, ExportText::textFile(log.lines));
    if (!saved.ok) {
        result.reason = saved.error;
        qWarning().noquote() << "Contest log export to" << result.path << "failed:" << saved.error;
        if (!quiet)
            MessageBox::warning(nullptr, QStringLiteral("Logexport"),
                                QStringLiteral("Fehler beim Erstellen von :") + blanks45() + result.path
                                    + QStringLiteral(" \n \n CALLSIGN: ") + log.ownCall + QStringLiteral(" als ")
                                    + configText(ConfigKey::Category) + blanks45() + QStringLiteral("Fehler: ") + saved.error);
        return result;
    }
    // Set only once the file has been saved; every earlier return leaves a reason instead.
    result.written = true;
    reportLeftOut(result.path, log.skipped, submitlognow);
    if (submitlognow)
        return result;
    // Skipped records count as problems here: the success box needs both lists empty, otherwise
    // their entries are shown together in one list.
    if (log.problems.isEmpty() && log.skipped.isEmpty())
        MessageBox::information(nullptr, QStringLiteral("Logexport"),
                                QStringLiteral("Exportiert ") + QString::number(log.qsoCount) + QStringLiteral(" QSO in: ")
                                    + result.path + QStringLiteral(" \n \n CALLSIGN: ") + log.ownCall
                                    + QStringLiteral(" in Kategorie: ") + configText(ConfigKey::Category) + QLatin1Char(' ')
                                    + configText(ConfigKey::Power));
    else
        MessageBox::information(nullptr, QStringLiteral("Logexport Fehler"),
                                QStringLiteral("Fehler bei ") + problemList(log.problems + log.skipped));
    return result;
}

BrisolvaneZEFA::ExportResult BrisolvaneZEFA::exportAdif(bool submitlognow, bool quiet)
{
    ExportResult result;
    // Brings the configuration up to date first, since both the check for missing keys and the
    // export read configdict.
    save_config();
    const QStringList missing = Loggenerator::missingKeys(configdict);
    if (!missing.isEmpty()) {
        result.reason = QStringLiteral("Stationseinstellungen unvollständig, es fehlt: ") + missing.join(QStringLiteral(", "));
        qWarning().noquote() << "ADIF not written:" << result.reason;
        if (!quiet)
            MessageBox::warning(nullptr, QStringLiteral("ADIF Export"),
                                QStringLiteral("ADIF kann nicht erstellt werden. ") + result.reason);
        return result;
    }
    QStringList skipped;
    const QStringList lines = Loggenerator::exportadif(configdict, QSOdict, &skipped);
    if (submitlognow) {
        result.path = prefs.defaultSavefolder + QStringLiteral("submitlog.tmp");
    } else {
        result.path = FileDialog::getSaveFileName(nullptr, QStringLiteral("Export ADIF"), prefs.defaultSavefolder,
                                                  QStringLiteral("adi (*.adi)"));
        // The suffix is added only to a chosen name, so a cancelled dialog still leaves the path
        // empty for the check below.
        if (!result.path.isEmpty() && !result.path.endsWith(QLatin1String(".adi")))
            result.path += QStringLiteral(".adi");
    }
    qInfo() << "Exporting Adif";
    if (result.path.isEmpty()) {
        result.reason = QStringLiteral("abgebrochen");
        return result;
    }
    const FileSaver::Result saved = FileSaver::writeAtomically(result.path, ExportText::textFile(lines));
    if (!saved.ok) {
        result.reason = saved.error;
        qWarning().noquote() << "ADIF export to" << result.path << "failed:" << saved.error;
        if (!quiet)
            MessageBox::warning(nullptr, QStringLiteral("ADIF Export fehlgeschlagen"),
                                QStringLiteral("Fehler beim Erstellen von ") + result.path + QStringLiteral(" \n \nFehler: ")
                                    + saved.error);
        return result;
    }
    result.written = true;
    reportLeftOut(result.path, skipped, submitlognow);
    if (submitlognow)
        return result;
    // The generator reports only what it skipped, so the exported number is the difference: 50
    // contacts with 2 skipped gives 48.
    const QString exported = QString::number(QSOdict.size() - skipped.size()) + QStringLiteral(" QSO exportiert in: ") + result.path;
    // Left-out records do not make the export fail: the file stays and the result counts as
    // written, but the box becomes a warning that lists them.
    if (skipped.isEmpty())
        MessageBox::information(nullptr, QStringLiteral("ADIF Export erfolgreich"), exported);
    else
        MessageBox::warning(nullptr, QStringLiteral("ADIF Export unvollständig"),
                            exported + QStringLiteral("\n\n%1 QSO fehlen im Export:\n").arg(skipped.size())
                                + leftOutLines(skipped));
    return result;
}
