// The score, the result overview and the CW share.
#include "BrisolvaneZEFA.h"
#include "parts/LiveScorePanel.h"

#include <QDebug>
#include <QStatusBar>
#include <optional>

void BrisolvaneZEFA::calculate_score_zefa()
{
    Score::Inputs in;
    in.contestname = contest.contestname;
    in.contesttimes = contest.contesttimes;
    in.workeddistrictsdict = workeddistrictsdict;
    in.offgrid = configText(ConfigKey::OffgridTrue);
    const Score::Result r = currentEvaluation().score(in);
    qso_stats_dict = r.stats;
    liveScore->setResult(r);

    if (r.withPoints) {
        if (const std::optional<int> total = r.total()) {
            claimed_score = *total;
            ui->label_score->setText(Score::scoreLabelText(r));
            ui->label_zefaresults->setText(Score::summaryText(r, contest.contesttimes));
        } else {
            // Without the worked codes of both band groups there is no score to show.
            qWarning() << "Score not calculated: the worked exchanges per band group are missing";
        }
    } else {
        // A contest without points never leaves an earlier contest's score for the log.
        claimed_score = 0;
        statusBar()->showMessage(Score::statusText(r), Score::statusTimeoutMs);
        ui->label_score->setText(Score::scoreLabelText(r));
        ui->label_zefaresults->setText(Score::summaryText(r, contest.contesttimes));
    }

    std::optional<QString> category;
    if (configdict.is_object() && StationConfig::contains(configdict, ConfigKey::Category))
        category = configText(ConfigKey::Category);
    const Score::CwShare share = Score::cwShare(r.cw, r.scoring, category);
    switch (share.visibility) {
    case Score::CwShare::ShowBoth:
        ui->progressBar_CW_QSO->setValue(share.ratio);
        ui->progressBar_CW_QSO->setStyleSheet(share.styleSheet);
        ui->label_mixed_status->setText(share.label);
        ui->progressBar_CW_QSO->show();
        ui->label_mixed_status->show();
        break;
    case Score::CwShare::HideBoth:
        ui->progressBar_CW_QSO->hide();
        ui->label_mixed_status->hide();
        break;
    case Score::CwShare::HideBar:
        ui->progressBar_CW_QSO->hide();
        break;
    }
}
