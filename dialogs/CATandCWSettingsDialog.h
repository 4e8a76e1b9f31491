#pragma once
// The flrig settings: address, port, connect at start, and a button that tests the link.
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace Ui {
class CATandCWSettingsDialog;
}

class CATandCWSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CATandCWSettingsDialog(QWidget *parent = nullptr);
    ~CATandCWSettingsDialog() override;

    QComboBox *catbackend = nullptr; // "flRig" or "rigctld"
    QLineEdit *ipv4address = nullptr;
    QSpinBox *catport = nullptr;
    QCheckBox *flrigautoconnect = nullptr;
    QPushButton *init_cat_button = nullptr;

public slots:
    // Tests the address as typed with a throw-away connection and shows the result on
    // the button.
    void testconnection();
    // Another program chosen: a port that is the other program's default becomes this one's.
    void backendChanged();

private:
    std::unique_ptr<Ui::CATandCWSettingsDialog> m_ui;
};
