#include "dialogs/CATandCWSettingsDialog.h"
#include "rig/RigControlCAT.h"
#include "ui_CATandCWSettingsDialog.h"

#include <QDebug>

CATandCWSettingsDialog::CATandCWSettingsDialog(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CATandCWSettingsDialog>())
{
    m_ui->setupUi(this);
    ipv4address = m_ui->ipv4address;
    catport = m_ui->catport;
    flrigautoconnect = m_ui->flrigautoconnect;
    init_cat_button = m_ui->init_cat_button;
    connect(init_cat_button, &QPushButton::clicked, this, &CATandCWSettingsDialog::testconnection);
}

CATandCWSettingsDialog::~CATandCWSettingsDialog() = default;

void CATandCWSettingsDialog::testconnection()
{
    flRigConnection probe(ipv4address->text(), QString::number(catport->value()));
    if (probe.testconnection()) {
        QString version;
        try {
            version = probe.flRigGetVersion().value_or(QStringLiteral("unbekannt"));
        } catch (const std::exception &e) {
            qWarning().noquote() << "flrig version query failed:" << e.what();
            version = QStringLiteral("unbekannt");
        }
        init_cat_button->setText(QStringLiteral("Verbunden mit flRig Version: ") + version);
        init_cat_button->setStyleSheet(QStringLiteral("QPushButton{color : green;}"));
    } else {
        init_cat_button->setText(QStringLiteral("Teste Verbindung"));
        init_cat_button->setStyleSheet(QStringLiteral("QPushButton{color : red;}"));
    }
}
