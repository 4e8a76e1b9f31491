#pragma once
// The station network settings: broker address, CA file, user and password, this position's
// name, connect at start, and a button that tries the broker as typed.
#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
namespace Ui {
class Dialog_StationNet;
}

class Dialog_StationNet : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog_StationNet(QWidget *parent = nullptr);
    ~Dialog_StationNet() override;

    QLineEdit *url = nullptr;
    QLineEdit *caFile = nullptr;
    QLineEdit *user = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *position = nullptr;
    QCheckBox *autoConnect = nullptr;
    QPushButton *testButton = nullptr;
    QLabel *testResult = nullptr;

    // The computer's host name: the default name of a position.
    static QString defaultPositionName();

public slots:
    // Connects to the broker as typed on a worker thread of its own and shows what came of
    // it; the dialog stays usable meanwhile.
    void testConnection();

private:
    void endTest();
    std::unique_ptr<Ui::Dialog_StationNet> m_ui;
    QPointer<QThread> m_testThread;
};
