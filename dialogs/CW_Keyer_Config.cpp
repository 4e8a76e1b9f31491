/*
 * Sets up the keyer choice and the serial settings that matter only for a WinKeyer. The
 * constructor fills the line setting boxes from the lists the WinKeyer code offers, then
 * keyertypeselected() brings ports and visibility in line with the chosen device. That slot serves
 * both a change of device and the scan button.
 */
#include "dialogs/CW_Keyer_Config.h"
#include "rig/RigWinkeyer.h"
#include "ui_CW_Keyer_Config.h"

CW_Keyer_Config::CW_Keyer_Config(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::CW_Keyer_Config>())
{
    m_ui->setupUi(this);
    select_cw_device = m_ui->select_cw_device;
    winkeyerheaderlabel = m_ui->winkeyerheaderlabel;
    Pushbutton_Scan_Ports = m_ui->Pushbutton_Scan_Ports;
    Combobox_winkeyerport = m_ui->Combobox_winkeyerport;
    Combobox_winkeyerrate = m_ui->Combobox_winkeyerrate;
    Combobox_winkeyerbytesize = m_ui->Combobox_winkeyerbytesize;
    Combobox_winkeyerparity = m_ui->Combobox_winkeyerparity;
    Combobox_winkeyerStopBit = m_ui->Combobox_winkeyerStopBit;
    Combobox_winkeyerHWflow = m_ui->Combobox_winkeyerHWflow;
    WinKeyerautoconnect = m_ui->WinKeyerautoconnect;

    Combobox_winkeyerrate->addItems(WinKeyer::baudRateNames());
    Combobox_winkeyerbytesize->addItems(WinKeyer::byteSizeNames());
    Combobox_winkeyerStopBit->addItems(WinKeyer::stopBitNames());
    Combobox_winkeyerparity->addItems(WinKeyer::parityNames());
    Combobox_winkeyerHWflow->addItems(WinKeyer::flowControlNames());

    connect(select_cw_device, &QComboBox::currentTextChanged, this, &CW_Keyer_Config::keyertypeselected);
    connect(Pushbutton_Scan_Ports, &QPushButton::clicked, this, &CW_Keyer_Config::keyertypeselected);
    // No signal has come yet for the entry the form starts with, so the first pass is made by
    // hand.
    keyertypeselected();
}

CW_Keyer_Config::~CW_Keyer_Config() = default;

void CW_Keyer_Config::keyertypeselected()
{
    const bool winkeyer = select_cw_device->currentText() == QLatin1String("WinKeyer");
    // Emptied first, or a second scan would list the ports twice; the port chosen before is
    // dropped with the old entries.
    Combobox_winkeyerport->clear();
    // A scan without a result leaves the port box empty. For another device autoconnect is
    // unticked, since it is about to be hidden and would otherwise stay ticked out of sight.
    if (winkeyer)
        Combobox_winkeyerport->addItems(listports().value_or(QStringList()));
    else
        WinKeyerautoconnect->setChecked(false);
    for (QWidget *w : std::initializer_list<QWidget *>{winkeyerheaderlabel, Pushbutton_Scan_Ports, Combobox_winkeyerport,
                                                       Combobox_winkeyerrate, Combobox_winkeyerbytesize,
                                                       Combobox_winkeyerparity, Combobox_winkeyerStopBit,
                                                       Combobox_winkeyerHWflow, WinKeyerautoconnect,
                                                       m_ui->winkeyerhintlabel})
        w->setVisible(winkeyer);
}
