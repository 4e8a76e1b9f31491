#include "MainWindowForm.h"

void finishMainWindowForm(Ui_MainWindow &ui)
{
    QWidget *const monospaced[] = {
        ui.timeQSO,
        ui.lineEdit_Othercall,
        ui.lineEdit_districtdirect,
        ui.lineEdit_QSORSTR,
        ui.lineEdit_QSORSTS,
        ui.label_CATfrequency,
        ui.tableWidget_stats,
        ui.tableWidget_stats_oe,
        ui.tableWidget_stats_callmultis,
        ui.label_zefaresults,
        ui.label_clockdock,
    };
    for (QWidget *widget : monospaced) {
        QFont font = widget->font();
        font.setStyleHint(QFont::Monospace);
        widget->setFont(font);
    }

    // A size policy from the form starts with the default control type; line edits and
    // combo boxes with a stretch get theirs back, for the styles that space by it.
    const auto keepControlType = [](QWidget *widget, QSizePolicy::ControlType type) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setControlType(type);
        widget->setSizePolicy(policy);
    };
    for (QWidget *lineEdit : {ui.lineEdit_Othercall, ui.lineEdit_districtdirect, ui.lineEdit_QSORSTR,
                              ui.lineEdit_QSORSTS, ui.lineEdit_QSOcomment})
        keepControlType(lineEdit, QSizePolicy::LineEdit);
    for (QWidget *comboBox : {ui.comboBox_QSORSTR, ui.comboBox_QSORSTS})
        keepControlType(comboBox, QSizePolicy::ComboBox);

    ui.listWidget_partialcallsigns->setFocusPolicy(Qt::NoFocus);
}
