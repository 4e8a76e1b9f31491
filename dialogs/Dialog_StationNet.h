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

    // The computer's host name and a short random part: the default name of a position.
    static QString defaultPositionName();
    // Says that another program uses `name` at the broker, and puts `suggestion` in the field.
    void showNameInUse(const QString &name, const QString &suggestion);
    QLabel *nameInUse = nullptr;
    QLineEdit *secret = nullptr;
    QLabel *secretWarning = nullptr;
    // The secret known in this session (may be empty), and whether one is in the key store:
    // a stored one not read yet shows as a placeholder and stays unless the operator types.
    void setSecret(const QString &known, bool stored);
    bool secretChanged() const;

public slots:
    // Connects to the broker as typed on a worker thread of its own and shows what came of
    // it; the dialog stays usable meanwhile.
    void testConnection();

private:
    void endTest();
    void showSecretWarning();
    std::unique_ptr<Ui::Dialog_StationNet> m_ui;
    QString m_knownSecret;
    bool m_secretStored = false;
    QPointer<QThread> m_testThread;
};
