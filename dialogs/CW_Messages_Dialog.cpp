/*
 * Exposes the macro line edits of the form, both as named pointers and as one ordered list. The
 * pointers are set only after setupUi() has created the widgets; the texts are neither checked nor
 * stored here.
 */
#include "dialogs/CW_Messages_Dialog.h"
#include "ui_CW_Messages_Dialog.h"

CW_Messages_Dialog::CW_Messages_Dialog(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CW_Messages_Dialog>())
{
    m_ui->setupUi(this);
    cw_run_m1 = m_ui->cw_run_m1;
    cw_run_m2 = m_ui->cw_run_m2;
    cw_run_m3 = m_ui->cw_run_m3;
    cw_run_m4 = m_ui->cw_run_m4;
    cw_run_m5 = m_ui->cw_run_m5;
    cw_run_m6 = m_ui->cw_run_m6;
    cw_run_m7 = m_ui->cw_run_m7;
    cw_snp_m1 = m_ui->cw_snp_m1;
    cw_snp_m2 = m_ui->cw_snp_m2;
    cw_snp_m3 = m_ui->cw_snp_m3;
    cw_snp_m4 = m_ui->cw_snp_m4;
    cw_snp_m5 = m_ui->cw_snp_m5;
    cw_snp_m6 = m_ui->cw_snp_m6;
    cw_snp_m7 = m_ui->cw_snp_m7;
    cw_insertkey = m_ui->cw_insertkey;
}

CW_Messages_Dialog::~CW_Messages_Dialog() = default;

QList<QLineEdit *> CW_Messages_Dialog::fields() const
{
    // Callers can go by index: 0 to 6 is Run, 7 to 13 S&P, 14 Insert, so cw_snp_m1 sits at 7.
    return {cw_run_m1, cw_run_m2, cw_run_m3, cw_run_m4, cw_run_m5, cw_run_m6, cw_run_m7,
            cw_snp_m1, cw_snp_m2, cw_snp_m3, cw_snp_m4, cw_snp_m5, cw_snp_m6, cw_snp_m7, cw_insertkey};
}
