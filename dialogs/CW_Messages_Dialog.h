#pragma once
// Editing the fifteen CW macros: seven for Run, seven for S&P, one for the Insert key.
#include <QDialog>
#include <QList>
#include <memory>

class QLineEdit;
namespace Ui {
class CW_Messages_Dialog;
}

class CW_Messages_Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit CW_Messages_Dialog(QWidget *parent = nullptr);
    ~CW_Messages_Dialog() override;

    QLineEdit *cw_run_m1, *cw_run_m2, *cw_run_m3, *cw_run_m4, *cw_run_m5, *cw_run_m6, *cw_run_m7;
    QLineEdit *cw_snp_m1, *cw_snp_m2, *cw_snp_m3, *cw_snp_m4, *cw_snp_m5, *cw_snp_m6, *cw_snp_m7;
    QLineEdit *cw_insertkey;

    // The fifteen fields in list order: Run F1 to F7, S&P F1 to F7, Insert.
    QList<QLineEdit *> fields() const;

private:
    std::unique_ptr<Ui::CW_Messages_Dialog> m_ui;
};
