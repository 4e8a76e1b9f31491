/*
 * Lets the operator choose one of two rig control backends and try the address typed for it. The
 * constructor copies the form's widgets into public pointers, so code outside the class can read
 * and set the fields directly. Changing the backend adjusts the port and clears the last result; a
 * click on the button opens a short-lived connection of the chosen kind and shows the outcome as
 * the caption and colour of that button.
 */
#include "dialogs/CATandCWSettingsDialog.h"
#include "rig/RigControlCAT.h"
#include "rig/Rigctld.h"
#include "ui_CATandCWSettingsDialog.h"

#include <QDebug>

namespace {
constexpr int kFlrigDefaultPort = 12345;
}

CATandCWSettingsDialog::CATandCWSettingsDialog(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CATandCWSettingsDialog>())
{
    m_ui->setupUi(this);
    catbackend = m_ui->catbackend;
    ipv4address = m_ui->ipv4address;
    catport = m_ui->catport;
    flrigautoconnect = m_ui->flrigautoconnect;
    init_cat_button = m_ui->init_cat_button;
    connect(init_cat_button, &QPushButton::clicked, this, &CATandCWSettingsDialog::testconnection);
    connect(catbackend, &QComboBox::currentTextChanged, this, &CATandCWSettingsDialog::backendChanged);
}

// Defined here because the unique_ptr needs the complete Ui type, which the header only declares.
CATandCWSettingsDialog::~CATandCWSettingsDialog() = default;

void CATandCWSettingsDialog::backendChanged()
{
    const bool rigctld = catbackend->currentText() == QLatin1String("rigctld");
    // A port is swapped only while it holds the other backend's default: 12345 becomes
    // Rigctld::kDefaultPort on choosing rigctld, but 5000 typed by hand stays 5000.
    if (rigctld && catport->value() == kFlrigDefaultPort)
        catport->setValue(Rigctld::kDefaultPort);
    else if (!rigctld && catport->value() == Rigctld::kDefaultPort)
        catport->setValue(kFlrigDefaultPort);
    init_cat_button->setText(QStringLiteral("Teste Verbindung"));
    init_cat_button->setStyleSheet(QString());
}

void CATandCWSettingsDialog::testconnection()
{
    // A deliberate test by the operator: it waits for its answer (at most a few seconds).
    if (catbackend->currentText() == QLatin1String("rigctld")) {
        RigctldBackend probe(ipv4address->text(), QString::number(catport->value()));
        QString summary, error;
        if (probe.open(&summary, &error)) {
            init_cat_button->setText(QStringLiteral("Verbunden mit rigctld"));
            init_cat_button->setStyleSheet(QStringLiteral("QPushButton{color : green;}"));
        } else {
            init_cat_button->setText(QStringLiteral("Teste Verbindung"));
            init_cat_button->setStyleSheet(QStringLiteral("QPushButton{color : red;}"));
        }
        return;
    }
    flRigConnection probe(ipv4address->text(), QString::number(catport->value()));
    if (probe.testconnection()) {
        QString version;
        // The link has already answered, so a version query that throws or returns nothing costs
        // only the number: the button still turns green, with "unbekannt" in its place.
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
