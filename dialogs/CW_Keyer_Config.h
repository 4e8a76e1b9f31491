#pragma once
// The keyer choice: flrig or a WinKeyer, and the WinKeyer's port and line settings.
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
namespace Ui {
class CW_Keyer_Config;
}

class CW_Keyer_Config : public QDialog
{
    Q_OBJECT
public:
    explicit CW_Keyer_Config(QWidget *parent = nullptr);
    ~CW_Keyer_Config() override;

    QComboBox *select_cw_device = nullptr;
    QLabel *winkeyerheaderlabel = nullptr;
    QPushButton *Pushbutton_Scan_Ports = nullptr;
    QComboBox *Combobox_winkeyerport = nullptr;
    QComboBox *Combobox_winkeyerrate = nullptr;
    QComboBox *Combobox_winkeyerbytesize = nullptr;
    QComboBox *Combobox_winkeyerparity = nullptr;
    QComboBox *Combobox_winkeyerStopBit = nullptr;
    QComboBox *Combobox_winkeyerHWflow = nullptr;
    QCheckBox *WinKeyerautoconnect = nullptr;

public slots:
    // Shows the WinKeyer settings (and scans the ports) for "WinKeyer", hides them for flRig.
    void keyertypeselected();

private:
    std::unique_ptr<Ui::CW_Keyer_Config> m_ui;
};
