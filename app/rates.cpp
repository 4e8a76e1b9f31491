// QSO rates and the rate chart.
#include "BrisolvaneZEFA.h"
#include "core/Now.h"

#include "evaluation/Rates.h"

#include <QPixmap>

void BrisolvaneZEFA::UI_Helper_Update_QSO_Rates()
{
    if (!last_logged_QSO_time.isValid())
        return;
    const Rates::PauseBar bar = Rates::pauseBar(last_logged_QSO_time.msecsTo(Now::utc()) / 1000.0);
    // A value outside 0..300 leaves the bar as it is.
    ui->progressBar_Rate_Min_since_lst_QSO->setValue(bar.value);
    ui->label_Rate_Min_since_lst_QSO->setText(bar.label);
    ui->progressBar_Rate_Min_since_lst_QSO->setStyleSheet(bar.styleSheet);
}

void BrisolvaneZEFA::UI_Helper_Create_Rate_Chart()
{
    const QSize size = Rates::chartSize(ui->tabWidget_statisticsdock->size());
    const QImage image = Rates::drawChart(Rates::layoutChart(currentEvaluation().hours(), colourlist, size));
    // The label takes the room its page leaves it (its size policy ignores the image). A
    // minimum of the chart's size would hold the page at more than the tab had: the next
    // chart would be larger still, until the dock covered the status bar on a laptop screen.
    ui->label_QSO_charts->setPixmap(QPixmap::fromImage(image));
}
