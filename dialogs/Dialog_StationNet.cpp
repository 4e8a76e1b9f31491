/*
 * Edits the broker settings and tries them without blocking the dialog. testConnection() parses
 * the fields and runs a Link in a new thread until the link reports a result, ten seconds pass or
 * a newer test replaces it. m_testThread names the test that still counts; ending a test clears
 * it, so late answers are ignored. The secret is handled apart: setSecret() records what is known
 * and stored, and the warning and secretChanged() judge the field against that.
 */
#include "dialogs/Dialog_StationNet.h"
#include "net/StationNetLink.h"
#include "ui_Dialog_StationNet.h"

#include <QHostInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

Dialog_StationNet::Dialog_StationNet(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::Dialog_StationNet>())
{
    m_ui->setupUi(this);
    url = m_ui->lineEdit_url;
    caFile = m_ui->lineEdit_cafile;
    user = m_ui->lineEdit_user;
    password = m_ui->lineEdit_password;
    position = m_ui->lineEdit_position;
    autoConnect = m_ui->checkBox_autoconnect;
    testButton = m_ui->pushButton_test;
    testResult = m_ui->label_testresult;
    nameInUse = m_ui->label_nameinuse;
    nameInUse->hide();
    secret = m_ui->lineEdit_secret;
    secretWarning = m_ui->label_secretwarning;
    connect(secret, &QLineEdit::textChanged, this, &Dialog_StationNet::showSecretWarning);
    showSecretWarning();
    connect(testButton, &QPushButton::clicked, this, &Dialog_StationNet::testConnection);
}

Dialog_StationNet::~Dialog_StationNet() { endTest(); }

QString Dialog_StationNet::defaultPositionName() { return StationNet::uniquePositionName(QHostInfo::localHostName()); }

void Dialog_StationNet::showNameInUse(const QString &name, const QString &suggestion)
{
    nameInUse->setText(QStringLiteral("Der Platzname \u201e%1\u201c ist schon an einem anderen Platz in Betrieb; "
                                      "vorgeschlagen: \u201e%2\u201c.")
                           .arg(name, suggestion));
    nameInUse->show();
    position->setText(suggestion);
}

void Dialog_StationNet::setSecret(const QString &known, bool stored)
{
    m_knownSecret = known;
    m_secretStored = stored;
    // setText() clears the modified flag, so from here on isModified() means that the operator has
    // typed.
    secret->setText(known);
    if (stored && known.isEmpty())
        secret->setPlaceholderText(QStringLiteral("im Schlüsselspeicher"));
    // Needed besides the signal: setText() sends no textChanged for an equal text, while the
    // stored flag may have changed.
    showSecretWarning();
}

bool Dialog_StationNet::secretChanged() const
{
    if (!secret->isModified())
        return false;
    // A stored secret not read yet shows as an empty field: typed over, even back to empty
    // (the dialog then says the station has none), the field is what counts.
    if (m_secretStored && m_knownSecret.isEmpty())
        return true;
    // Typing that ends at the known text again counts as unchanged.
    return secret->text() != m_knownSecret;
}

void Dialog_StationNet::showSecretWarning()
{
    // With a stored secret an empty field is normal, so the warning waits until the operator has
    // edited the field.
    const bool none = secret->text().isEmpty() && (!m_secretStored || secret->isModified());
    secretWarning->setText(none ? StationNet::noSecretWarning() : QString());
    secretWarning->setStyleSheet(none ? QStringLiteral("QLabel{color : red;}") : QString());
}

void Dialog_StationNet::endTest()
{
    if (!m_testThread)
        return;
    // quit() only asks the thread to end. Nothing waits here; the thread object is deleted through
    // its finished signal.
    QThread *thread = m_testThread;
    m_testThread = nullptr;
    // The link leaves the broker as it is deleted with the thread's end.
    thread->quit();
}

void Dialog_StationNet::testConnection()
{
    endTest();
    StationNet::LinkSettings settings;
    QString error;
    if (!StationNet::parseBrokerUrl(url->text(), &settings, &error)) {
        testResult->setText(error);
        testResult->setStyleSheet(QStringLiteral("QLabel{color : red;}"));
        return;
    }
    settings.caFile = caFile->text().trimmed();
    settings.user = user->text();
    settings.password = password->text();
    // Eight hex digits padded with zeros, so 0x1f gives zefa-test-0000001f; two tests at once will
    // hardly share an id.
    settings.clientId = QStringLiteral("zefa-test-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    settings.subscription = QStringLiteral("zefa/test");
    testResult->setText(QStringLiteral("Verbinde mit %1:%2 …").arg(settings.host).arg(settings.port));
    testResult->setStyleSheet(QString());

    auto *thread = new QThread;
    auto *link = new StationNet::Link;
    // Possible only because the link has no parent. Its deferred deletion still runs as the worker
    // thread finishes.
    link->moveToThread(thread);
    connect(thread, &QThread::finished, link, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_testThread = thread;
    auto finish = [this, thread, link](bool ok, const QString &text) {
        // The first result wins: if the link connects after 2 s, the timer at 10 s finds
        // m_testThread empty and changes nothing. Passing this check also means the thread has not
        // been told to quit, so link still exists.
        if (m_testThread != thread)
            return;
        testResult->setText(text);
        testResult->setStyleSheet(ok ? QStringLiteral("QLabel{color : green;}") : QStringLiteral("QLabel{color : red;}"));
        m_testThread = nullptr;
        // stop() has to run in the link's own thread and before quit(), so both are queued there
        // together.
        QMetaObject::invokeMethod(link, [link] {
            link->stop();
            QThread::currentThread()->quit();
        }, Qt::QueuedConnection);
    };
    // With the dialog as context, the lambda runs in the dialog's thread, where widgets may be
    // touched. States other than these three leave the test running.
    connect(link, &StationNet::Link::stateChanged, this, [finish](int state, const QString &text) {
        if (state == StationNet::Link::Connected)
            finish(true, QStringLiteral("Verbindung steht: ") + text);
        else if (state == StationNet::Link::Refused || state == StationNet::Link::Unreachable)
            finish(false, text);
    });
    QTimer::singleShot(10000, this, [finish] { finish(false, QStringLiteral("Keine Antwort vom Broker in 10 s")); });
    thread->start();
    // Queued, so it runs once the worker's event loop is up; settings is copied because this
    // function may have returned by then.
    QMetaObject::invokeMethod(link, [link, settings] { link->start(settings); }, Qt::QueuedConnection);
}
