// The radio link through flrig.
#include "BrisolvaneZEFA.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/MessageBox.h"
#include "rig/CwMessages.h"
#include "rig/RigControlCAT.h"

#include <QCheckBox>
#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

void BrisolvaneZEFA::UI_Helper_CurrentBandChanged()
{
    UI_Callsign_input_event();
    if (!CATconnected || !flRigCommunicationObj)
        return;
    const BandRow *row = hamradiobands.row(ui->comboBox_QSOband->currentText());
    if (!row || !row->defaultFrequency || CATlinkDown) {
        // An unknown band, or flrig is not answering (the poller says so): no call that
        // could only block the window until it times out.
        qWarning() << "Setting freq via flrig failed";
        return;
    }
    const qint64 target = row->lastFrequency.value_or(0) > 0 ? *row->lastFrequency : *row->defaultFrequency;
    const std::optional<bool> done = flRigCommunicationObj->SetFrequency(double(target));
    if (!done || !*done)
        qWarning() << "Setting freq via flrig failed";
}

void BrisolvaneZEFA::UI_Helper_CurrentModeChanged()
{
    UI_Callsign_input_event();
    if (!CATconnected || !flRigCommunicationObj)
        return;
    if (CATlinkDown) {
        qWarning() << "Setting mode via flrig failed";
        return;
    }
    try {
        flRigCommunicationObj->SetMode(ui->comboBox_QSOmode->currentText());
    } catch (const std::exception &e) {
        qWarning().noquote() << "Setting mode via flrig failed:" << e.what();
    }
}

void BrisolvaneZEFA::menu_CAT_settings()
{
    CATandCWSettingsDialog dialog(this);
    bool ok = false;
    dialog.ipv4address->setText(prefs.CAT_IPv4Adress);
    const int port = prefs.CAT_Port.toInt(&ok);
    if (ok)
        dialog.catport->setValue(port);
    else
        qWarning() << "Could not set CAT values";
    dialog.flrigautoconnect->setChecked(prefs.CAT_AutoEnable == 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    prefs.CAT_IPv4Adress = dialog.ipv4address->text().trimmed();
    prefs.CAT_Port = QString::number(dialog.catport->value());
    prefs.CAT_AutoEnable = dialog.flrigautoconnect->isChecked() ? 1 : 0;
    settings.setValue(QStringLiteral("CAT_IPv4Adress"), prefs.CAT_IPv4Adress);
    settings.setValue(QStringLiteral("CAT_Port"), prefs.CAT_Port);
    settings.setValue(QStringLiteral("CAT_AutoEnable"), prefs.CAT_AutoEnable);
    settings.sync();
}

void BrisolvaneZEFA::retireCATreader()
{
    if (!CATreader)
        return;
    ReadfromflRig *reader = CATreader;
    CATreader = nullptr;
    disconnect(reader, nullptr, this, nullptr);
    reader->stop(); // returns within one poll deadline; nothing is emitted afterwards
    // Never destroy a running thread: it goes once its last call has ended.
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    if (!reader->isRunning())
        reader->deleteLater();
}

void BrisolvaneZEFA::applyCATdisconnected(const QString &actionText)
{
    ui->action_CAT_flRigconnect->setChecked(false);
    if (!actionText.isEmpty())
        ui->action_CAT_flRigconnect->setText(actionText);
    ui->dockWidget_CATCW->setWindowTitle(QStringLiteral("CW Makros (Nicht verbunden)"));
    ui->label_CATfrequency->hide();
    ui->label_Frequ->hide();
    CATconnected = false;
    CATlinkDown = false;
}

void BrisolvaneZEFA::UI_Helper_CAT_communication()
{
    if (CATconnected) {
        ui->action_CAT_flRigconnect->setChecked(false);
        delete flRigCommunicationObj;
        flRigCommunicationObj = nullptr;
        retireCATreader();
        applyCATdisconnected(QStringLiteral("Starte Verbindung zu flRig"));
        return;
    }

    qInfo() << "flrig communication started";
    delete flRigCommunicationObj;
    flRigCommunicationObj = new flRigConnection(prefs.CAT_IPv4Adress, prefs.CAT_Port, this);
    if (flRigCommunicationObj->testconnection() && flRigCommunicationObj->RighasFeature(QStringLiteral("rig.get_vfo"))
        && flRigCommunicationObj->RighasFeature(QStringLiteral("rig.get_mode"))) {
        qInfo().noquote() << flRigCommunicationObj->lastFeatureSummary();
        retireCATreader();
        CATreader = new ReadfromflRig(flRigCommunicationObj->geturl(), this);
        ReadfromflRig *reader = CATreader;
        connect(
            CATreader, &ReadfromflRig::signal, this,
            [this, reader](const RigReading &result) {
                if (reader == CATreader) // a reading of an earlier link is dropped
                    UI_Signal_CAT_Freq_Mode(result);
            },
            Qt::QueuedConnection);
        CATreader->start();
        ui->action_CAT_flRigconnect->setText(QStringLiteral("Trenne Verbindung zu flRig"));
        ui->action_CAT_flRigconnect->setChecked(true);
        ui->dockWidget_CATCW->setWindowTitle(QStringLiteral("CW Makros (Verbunden mit flRig)"));
        CATconnected = true;
        CATlinkDown = false;
        ui->label_CATfrequency->show();
        ui->label_Frequ->show();
        UI_Helper_SendCW_Stop();
        return;
    }

    delete flRigCommunicationObj;
    flRigCommunicationObj = nullptr;
    applyCATdisconnected(QString());
    MessageBox::warning(this, QStringLiteral("Verbindung zu flRig"),
                        QStringLiteral("Verbindung zu flRig IP ") + prefs.CAT_IPv4Adress + QLatin1Char(':')
                            + prefs.CAT_Port
                            + QStringLiteral(" abgebrochen oder nicht möglich. Oder Lesen von Frequenz oder Mode "
                                             "nicht unterstützt."));
}

void BrisolvaneZEFA::UI_Signal_CAT_Freq_Mode(const QPair<double, QString> &result)
{
    if (!CATconnected)
        return; // a reading that was under way when the link was closed
    const double frequency = result.first;
    const QString rigMode = result.second;
    const bool failed = rigMode == QLatin1String("ERROR");
    // While flrig does not answer the dock shows the link as down (unless it shows the
    // WinKeyer's state, which the outage does not change).
    const QString flrigUp = QStringLiteral("CW Makros (Verbunden mit flRig)");
    const QString down = QStringLiteral("CW Makros (Nicht verbunden)");
    if (failed) {
        ui->statusbar->showMessage(QStringLiteral("Verbindung zu flRig unterbrochen"), 2000);
        if (!CATlinkDown) {
            qWarning() << "flrig does not answer";
            if (ui->dockWidget_CATCW->windowTitle() == flrigUp)
                ui->dockWidget_CATCW->setWindowTitle(down);
        }
        CATlinkDown = true;
    } else if (CATlinkDown) {
        qInfo() << "flrig answers again";
        if (ui->dockWidget_CATCW->windowTitle() == down)
            ui->dockWidget_CATCW->setWindowTitle(flrigUp);
        CATlinkDown = false;
    }

    const QString mode = failed ? rigMode : CatRules::contestMode(rigMode);
    if (contest.modes.contains(mode)) {
        const int index = ui->comboBox_QSOmode->findText(mode);
        if (index >= 0)
            ui->comboBox_QSOmode->setCurrentIndex(index);
    }
    ui->label_CATfrequency->setText(CatRules::frequencyLabel(frequency));
    const QString band = Utils_Frequency_to_Band(frequency);
    ui->label_CATfrequency->setStyleSheet(CatRules::frequencyStyle(band, contest.contestname, frequency));
    const int bandIndex = CatRules::bandIndex(contest.bands, band);
    if (bandIndex >= 0) {
        const int boxIndex = ui->comboBox_QSOband->findText(contest.bands.at(bandIndex));
        if (boxIndex >= 0)
            ui->comboBox_QSOband->setCurrentIndex(boxIndex);
    }
}
