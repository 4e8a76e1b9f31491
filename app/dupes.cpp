// Dupe flags of the whole log and the error marks of the QSO list.
#include "BrisolvaneZEFA.h"

#include "logfile/EntryRules.h"

#include <QBrush>

void BrisolvaneZEFA::QSO_Update_DUPE_state()
{
    QSOdict.updateDupeFlags(contest.contesttimes, hamradiobands);
}

void BrisolvaneZEFA::UI_Helper_Treeview_MarkErrors()
{
    // The list works the marks out for the rows it draws; here it learns the rules, when the
    // contest or its lists changed (and the exercise date its rows are shown for).
    qsoListModel->setContestDate(configText(ConfigKey::Contestdate));
    QString rules = contest.bands.join(QLatin1Char(',')) + QLatin1Char('|') + districtlist.join(QLatin1Char(','))
                    + QLatin1Char('|') + contest.execregex.value_or(QStringLiteral("<none>"));
    if (rules == markRulesFor)
        return;
    markRulesFor = rules;
    qsoListModel->setErrorMarker(
        std::make_shared<EntryRules::ErrorMarker>(contest.bands, districtlist, contest.execregex, hamradiobands));
}
