#pragma once
// The live score settings: send or not, the addresses (the organiser's board first) and,
// with the station network, the position that posts for the station.
#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
namespace Ui {
class Dialog_LiveScore;
}

class Dialog_LiveScore : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog_LiveScore(QWidget *parent = nullptr);
    ~Dialog_LiveScore() override;

    QCheckBox *enabled = nullptr;
    QPlainTextEdit *addresses = nullptr;
    QLineEdit *position = nullptr;

private:
    std::unique_ptr<Ui::Dialog_LiveScore> m_ui;
};
