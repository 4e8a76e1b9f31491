/*
 * Builds the form and exposes its three inputs as pointers; it neither checks nor stores what is
 * typed.
 */
#include "dialogs/Dialog_LiveScore.h"
#include "ui_Dialog_LiveScore.h"

Dialog_LiveScore::Dialog_LiveScore(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::Dialog_LiveScore>())
{
    m_ui->setupUi(this);
    enabled = m_ui->checkBox_enabled;
    addresses = m_ui->plainTextEdit_addresses;
    position = m_ui->lineEdit_position;
}

Dialog_LiveScore::~Dialog_LiveScore() = default;
