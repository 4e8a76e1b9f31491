// The station network: several positions of one station share one live log through an MQTT
// broker. The rules and the link are in net/StationNet*; this file reads the settings,
// starts and stops the network and brings what other positions logged into the window.
#include "BrisolvaneZEFA.h"
#include "dialogs/Dialog_StationNet.h"
#include "net/StationNetLink.h"

#include <QDebug>
#include <QCheckBox>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <qt5keychain/keychain.h>

namespace {
const QString kKeychainService = QStringLiteral("BrisolvaneZEFA");

QString keychainKey(const QString &user, const QString &url)
{
    return QStringLiteral("StationNet/%1@%2").arg(user, url);
}

// The station's shared secret, beside the broker password.
QString secretKey(const QString &url) { return QStringLiteral("StationNet/secret@%1").arg(url); }

// The key store answers through libsecret, which calls back into the job it was given: a job
// deleted before that answer (with a window closed at once after its settings were saved)
// would be called back after its end. Jobs therefore belong to the application and delete
// themselves once they have finished; what they report reaches a window only while it exists.
QObject *keychainJobOwner() { return QCoreApplication::instance(); }

// How long the status field may lag behind the network.
constexpr int kStationNetStatusDelayMs = 250;

// While contacts wait for the broker, every contact logged and every acknowledgement changes
// the field's text ("3 Kontakte warten", "4 Kontakte warten", "alles abgeglichen"). A label
// that follows its text asks the status bar, and through it the whole window, to be laid out
// again each time: about a millisecond of the GUI thread. The field therefore keeps a fixed
// size: it grows for a wider text, and gives the room back only when the text needs a quarter
// less, so a new text repaints the label alone.
void setIndicatorText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    const QSize wanted = label->sizeHint();
    const QSize kept = label->minimumSize();
    if (kept != label->maximumSize() || wanted.width() > kept.width() || wanted.height() != kept.height()
        || wanted.width() * 4 < kept.width() * 3)
        label->setFixedSize(wanted);
}
} // namespace

void BrisolvaneZEFA::stationNetSetup()
{
    QMenu *menu = ui->menuCAT_und_CW_Keyer;
    menu->addSeparator();
    actionStationNetSettings = menu->addAction(QStringLiteral("Stationsnetz ..."));
    actionStationNetSettings->setObjectName(QStringLiteral("actionStationNetSettings"));
    actionStationNetConnect = menu->addAction(QStringLiteral("Stationsnetz verbinden"));
    actionStationNetConnect->setObjectName(QStringLiteral("actionStationNetConnect"));
    actionStationNetDisconnect = menu->addAction(QStringLiteral("Stationsnetz trennen"));
    actionStationNetDisconnect->setObjectName(QStringLiteral("actionStationNetDisconnect"));
    actionStationNetDisconnect->setEnabled(false);
    connect(actionStationNetSettings, &QAction::triggered, this, &BrisolvaneZEFA::menu_stationnet_settings);
    connect(actionStationNetConnect, &QAction::triggered, this, &BrisolvaneZEFA::stationNetConnect);
    connect(actionStationNetDisconnect, &QAction::triggered, this, &BrisolvaneZEFA::stationNetDisconnect);

    // Band, mode and operator of this position, for the others' status field.
    auto presence = [this] {
        if (stationNetOn())
            stationNet->setPresence(ui->comboBox_QSOband->currentText(), ui->comboBox_QSOmode->currentText(),
                                    ui->comboBox_operator->currentText());
    };
    connect(ui->comboBox_QSOband, &QComboBox::currentTextChanged, this, presence);
    connect(ui->comboBox_QSOmode, &QComboBox::currentTextChanged, this, presence);
    connect(ui->comboBox_operator, &QComboBox::currentTextChanged, this, presence);

    // After the start-up reload of the log.
    if (ZefaSettings::value(settings, SettingsKey::StationNet_AutoEnable, 0).toInt() == 1)
        QTimer::singleShot(400, this, &BrisolvaneZEFA::stationNetConnect);
}

QString BrisolvaneZEFA::stationNetPositionName()
{
    // A position without a name of its own gets one, kept from then on: the host name alone
    // would be the same on two computers set up alike.
    QString name = ZefaSettings::value(settings, SettingsKey::StationNet_Position).toString();
    if (name.isEmpty()) {
        name = Dialog_StationNet::defaultPositionName();
        ZefaSettings::setValue(settings, SettingsKey::StationNet_Position, name);
        settings.sync();
    }
    return name;
}

bool BrisolvaneZEFA::stationNetOn() const { return stationNet && stationNet->running(); }

void BrisolvaneZEFA::menu_stationnet_settings()
{
    Dialog_StationNet dialog(this);
    dialog.url->setText(ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString());
    dialog.caFile->setText(ZefaSettings::value(settings, SettingsKey::StationNet_CAFile).toString());
    dialog.user->setText(ZefaSettings::value(settings, SettingsKey::StationNet_User).toString());
    dialog.position->setText(stationNetPositionName());
    if (stationNet && !stationNet->nameInUse().isEmpty())
        dialog.showNameInUse(stationNet->nameInUse(), stationNet->suggestedName());
    dialog.autoConnect->setChecked(ZefaSettings::value(settings, SettingsKey::StationNet_AutoEnable, 0).toInt() == 1);
    dialog.password->setText(stationNetSessionPassword);
    dialog.setSecret(stationNetSessionSecret,
                     ZefaSettings::value(settings, SettingsKey::StationNet_SecretStored, 0).toInt() == 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString oldUrl = ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString();
    const QString url = dialog.url->text().trimmed();
    const QString user = dialog.user->text().trimmed();
    ZefaSettings::setValue(settings, SettingsKey::StationNet_URL, url);
    ZefaSettings::setValue(settings, SettingsKey::StationNet_CAFile, dialog.caFile->text().trimmed());
    ZefaSettings::setValue(settings, SettingsKey::StationNet_User, user);
    ZefaSettings::setValue(settings, SettingsKey::StationNet_Position,
                           StationNet::cleanPositionName(dialog.position->text()));
    ZefaSettings::setValue(settings, SettingsKey::StationNet_AutoEnable, dialog.autoConnect->isChecked() ? 1 : 0);
    settings.sync();
    stationNetStoreSecret(oldUrl, url, dialog);

    const QString password = dialog.password->text();
    if (user.isEmpty() || password.isEmpty())
        return;
    // The password goes to the desktop's key store; where none runs it stays in memory for
    // this session only and is asked for again after the next start.
    stationNetSessionPassword = password;
    auto *job = new QKeychain::WritePasswordJob(kKeychainService, keychainJobOwner());
    job->setAutoDelete(true);
    job->setKey(keychainKey(user, url));
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError) {
            qWarning().noquote() << "Station network: the password could not be stored in the key store:"
                                 << done->errorString();
            statusBar()->showMessage(QStringLiteral("Kein Schlüsselspeicher: das Passwort gilt nur bis zum "
                                                    "Programmende."),
                                     8000);
        }
    });
    job->start();
}

void BrisolvaneZEFA::stationNetStoreSecret(const QString &oldUrl, const QString &url, const Dialog_StationNet &dialog)
{
    const bool stored = ZefaSettings::value(settings, SettingsKey::StationNet_SecretStored, 0).toInt() == 1;
    if (!dialog.secretChanged() && (!stored || url == oldUrl))
        return;
    if (!dialog.secretChanged() && !stationNetSecretRead) {
        // Another broker address, the secret untouched and not read yet: it goes with the
        // address, so it is read from the old one first.
        auto *read = new QKeychain::ReadPasswordJob(kKeychainService, keychainJobOwner());
        read->setAutoDelete(true);
        read->setKey(secretKey(oldUrl));
        connect(read, &QKeychain::Job::finished, this, [this, url](QKeychain::Job *done) {
            if (done->error() != QKeychain::NoError) {
                qWarning().noquote() << "Station network: the shared secret could not be read for the new broker address:"
                                     << done->errorString();
                return;
            }
            stationNetSessionSecret = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
            stationNetSecretRead = true;
            stationNetWriteSecret(url, stationNetSessionSecret);
        });
        read->start();
        return;
    }
    stationNetWriteSecret(url, dialog.secretChanged() ? dialog.secret->text() : stationNetSessionSecret);
}

void BrisolvaneZEFA::stationNetWriteSecret(const QString &url, const QString &secret)
{
    stationNetSessionSecret = secret;
    stationNetSecretRead = true;
    ZefaSettings::setValue(settings, SettingsKey::StationNet_SecretStored, secret.isEmpty() ? 0 : 1);
    settings.sync();
    // Like the password: in the key store, else for this session only.
    QKeychain::Job *job = nullptr;
    if (secret.isEmpty()) {
        auto *remove = new QKeychain::DeletePasswordJob(kKeychainService, keychainJobOwner());
        job = remove;
        remove->setKey(secretKey(url));
    } else {
        auto *write = new QKeychain::WritePasswordJob(kKeychainService, keychainJobOwner());
        job = write;
        write->setKey(secretKey(url));
        write->setTextData(secret);
    }
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound) {
            qWarning().noquote() << "Station network: the shared secret could not be stored in the key store:"
                                 << done->errorString();
            statusBar()->showMessage(QStringLiteral("Kein Schlüsselspeicher: das Stationsgeheimnis gilt nur bis zum "
                                                    "Programmende."),
                                     8000);
        }
    });
    job->start();
}

void BrisolvaneZEFA::stationNetConnect()
{
    const QString url = ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString();
    const QString user = ZefaSettings::value(settings, SettingsKey::StationNet_User).toString();
    if (url.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Stationsnetz: zuerst unter Einstellungen → Stationsnetz ... einen "
                                                "Broker eintragen."),
                                 8000);
        return;
    }
    if (user.isEmpty() || !stationNetSessionPassword.isEmpty()) {
        stationNetStart(stationNetSessionPassword);
        return;
    }
    // The key store answers on its own time; the window goes on meanwhile.
    auto *job = new QKeychain::ReadPasswordJob(kKeychainService, keychainJobOwner());
    job->setAutoDelete(true);
    job->setKey(keychainKey(user, url));
    connect(job, &QKeychain::Job::finished, this, [this, user](QKeychain::Job *done) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(done);
        if (read->error() == QKeychain::NoError) {
            stationNetStart(read->textData());
            return;
        }
        qInfo().noquote() << "Station network: no password from the key store:" << read->errorString();
        bool ok = false;
        const QString password =
            QInputDialog::getText(this, QStringLiteral("Stationsnetz"),
                                  QStringLiteral("Passwort für %1 am Broker (wird nicht gespeichert):").arg(user),
                                  QLineEdit::Password, QString(), &ok);
        if (!ok)
            return;
        stationNetSessionPassword = password;
        stationNetStart(password);
    });
    job->start();
}

void BrisolvaneZEFA::stationNetEnsureNode()
{
    if (stationNet)
        return;
    stationNet = new StationNet::Node(QSOdict, this);
    connect(stationNet, &StationNet::Node::storeChanged, this, &BrisolvaneZEFA::stationNetApplyRemote);
    // The field follows the network a moment later, once for everything that happened in that
    // moment: a contact the broker acknowledges meanwhile leaves it as it was, instead of
    // turning it into "1 Kontakt wartet" and back for every contact logged (two new texts laid
    // out and painted while the operator goes on typing, for a state no one could read).
    stationNetStatusTimer = new QTimer(this);
    stationNetStatusTimer->setSingleShot(true);
    stationNetStatusTimer->setInterval(kStationNetStatusDelayMs);
    connect(stationNetStatusTimer, &QTimer::timeout, this, &BrisolvaneZEFA::showStationNetState);
    connect(stationNet, &StationNet::Node::statusChanged, stationNetStatusTimer, [this] {
        if (!stationNetStatusTimer->isActive())
            stationNetStatusTimer->start();
    });
}

void BrisolvaneZEFA::stationNetStart(const QString &password)
{
    const QString url = ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString();
    if (!stationNetSecretRead && ZefaSettings::value(settings, SettingsKey::StationNet_SecretStored, 0).toInt() == 1) {
        // The shared secret first, from the key store; without it the network runs unsigned
        // and the status says so.
        auto *job = new QKeychain::ReadPasswordJob(kKeychainService, keychainJobOwner());
        job->setAutoDelete(true);
        job->setKey(secretKey(url));
        connect(job, &QKeychain::Job::finished, this, [this, password](QKeychain::Job *done) {
            auto *read = static_cast<QKeychain::ReadPasswordJob *>(done);
            if (read->error() == QKeychain::NoError)
                stationNetSessionSecret = read->textData();
            else
                qWarning().noquote() << "Station network: no shared secret from the key store:" << read->errorString();
            stationNetSecretRead = true;
            stationNetStart(password);
        });
        job->start();
        return;
    }
    stationNetEnsureNode();
    StationNet::LinkSettings credentials;
    credentials.user = ZefaSettings::value(settings, SettingsKey::StationNet_User).toString();
    credentials.password = password;
    credentials.secret = stationNetSessionSecret.toUtf8();
    credentials.caFile = ZefaSettings::value(settings, SettingsKey::StationNet_CAFile).toString();
    const QString position = stationNetPositionName();
    int renamed = 0;
    QString error;
    stationNetLeft = false;
    const bool ok = stationNet->start(ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString(), credentials,
                                      stationNetScope(), position, prefs.defaultSavefolder, &renamed, &error);
    stationNetStarted(ok, renamed, error);
}

StationNet::Scope BrisolvaneZEFA::stationNetScope() const
{
    return {configText(ConfigKey::Stationcall), configText(ConfigKey::Contestdate),
            contest.contestfilename.section(QLatin1Char('.'), 0, 0)};
}

void BrisolvaneZEFA::stationNetStarted(bool ok, int renamed, const QString &error)
{
    if (!ok) {
        qWarning().noquote() << "Station network not started:" << error;
        statusBar()->showMessage(QStringLiteral("Stationsnetz: ") + error, 10000);
        actionStationNetConnect->setEnabled(true);
        actionStationNetDisconnect->setEnabled(false);
        ui->treeWidget->hideColumn(QsoField::Id);
        showStationNetState();
        return;
    }
    // Before the first message comes in: contacts from the network pass the checks of this
    // exercise's contest, as typed ones do.
    stationNet->setContestChecks({contest.contestname, contest.modes});
    const QString position = stationNet->ledger().position();
    qInfo().noquote() << "Station network on as position" << position << "for" << stationNet->ledger().scope().prefix();
    actionStationNetConnect->setEnabled(false);
    actionStationNetDisconnect->setEnabled(true);
    // The list shows which position logged each contact: the position is part of the id.
    ui->treeWidget->showColumn(QsoField::Id);
    // Wide enough for this position's ids even while the list is still empty.
    const int idWidth = ui->treeWidget->fontMetrics().horizontalAdvance(QStringLiteral("9999@") + position) + 16;
    if (ui->treeWidget->columnWidth(QsoField::Id) < idWidth)
        ui->treeWidget->setColumnWidth(QsoField::Id, idWidth);
    if (renamed > 0) {
        qInfo().noquote() << "Station network:" << renamed << "contacts renamed to network ids or taken from the queue";
        QSO_Update_DUPE_state();
        saveChangedLog(LogChange::Changed, [this] { rebuildQsoList(); });
    } else {
        // The state file from the start belongs beside the files.
        stationNet->saveState();
    }
    stationNet->setPresence(ui->comboBox_QSOband->currentText(), ui->comboBox_QSOmode->currentText(),
                            ui->comboBox_operator->currentText());
    showStationNetState();
}

void BrisolvaneZEFA::stationNetLeaveExercise()
{
    if (!stationNetOn())
        return;
    // Nothing of the old exercise may reach the log that replaces it.
    stationNet->stop();
    stationNetLeft = true;
}

void BrisolvaneZEFA::stationNetFollowExercise()
{
    if (!stationNet)
        return;
    const bool moved = stationNetOn()
                       && (!(stationNet->ledger().scope() == stationNetScope())
                           || stationNet->workingFolder() != prefs.defaultSavefolder);
    if (!stationNetLeft && !moved)
        return;
    stationNetLeft = false;
    int renamed = 0;
    QString error;
    const bool ok = stationNet->restart(stationNetScope(), prefs.defaultSavefolder, &renamed, &error);
    stationNetStarted(ok, renamed, error);
}

void BrisolvaneZEFA::stationNetDisconnect()
{
    stationNetLeft = false;
    if (stationNet)
        stationNet->stop();
    actionStationNetConnect->setEnabled(true);
    actionStationNetDisconnect->setEnabled(false);
    ui->treeWidget->hideColumn(QsoField::Id);
    showStationNetState();
}

QString BrisolvaneZEFA::stationNetNextId() const
{
    return stationNetOn() ? stationNet->nextId() : QSOdict.nextId();
}

void BrisolvaneZEFA::stationNetLogged(const QSOrecord &record)
{
    if (stationNetOn())
        stationNet->added(record);
}

StationNet::Node *BrisolvaneZEFA::stationNetBook(const QString &id)
{
    if (stationNetOn())
        return stationNet;
    // Off: a contact the network already knows (a network id) is counted in its exercise's
    // bookkeeping and goes out at the next connect; a plain number goes out as a whole then.
    if (!StationNet::splitNetworkId(id))
        return nullptr;
    const QString position = StationNet::cleanPositionName(stationNetPositionName());
    const StationNet::Scope scope = stationNetScope();
    if (position.isEmpty() || !scope.isValid())
        return nullptr;
    stationNetEnsureNode();
    stationNet->openLedger(scope, position, prefs.defaultSavefolder);
    return stationNet;
}

bool BrisolvaneZEFA::stationNetBookOpen() const
{
    return stationNet && (stationNet->running() || stationNet->openFor(stationNetScope(), prefs.defaultSavefolder));
}

void BrisolvaneZEFA::stationNetEdited(const QSOrecord &record)
{
    if (StationNet::Node *node = stationNetBook(record.value(QsoField::Id)))
        node->edited(record);
}

void BrisolvaneZEFA::stationNetDeleted(const QString &id)
{
    if (StationNet::Node *node = stationNetBook(id))
        node->deleted(id);
}

void BrisolvaneZEFA::stationNetDeletedAll(const QStringList &ids)
{
    bool booked = false;
    for (const QString &id : ids) {
        if (StationNet::Node *node = stationNetBook(id)) {
            node->deleted(id);
            booked = true;
        }
    }
    // The tombstones wait on disk, and the files agree with them.
    if (booked)
        saveChangedLog(LogChange::Changed, [] {});
}

void BrisolvaneZEFA::stationNetImported()
{
    if (stationNetOn())
        stationNet->adoptImported();
}

void BrisolvaneZEFA::stationNetSaveState()
{
    if (stationNetBookOpen())
        stationNet->saveState();
}

void BrisolvaneZEFA::stationNetWriteState()
{
    // For a change made here the state file goes to disk before the log files that show it: a
    // crash between the two leaves a queue ahead of the log, which the next connect puts back
    // into the log (the other way round, the log would hold an edit whose revision no file
    // knows). For a change from another position it goes after them: nothing of it waits in
    // the queue, and a state file ahead would claim a revision whose contact the log lacks or
    // holds with an older text; the same revision heard again would then be taken for a
    // clash and dropped, and that position would keep the old text or no contact for good.
    // Behind the log, the revision is merely older than the text: the broker's newer one is
    // taken at the next connect, and a position that knows it answers an older one with it.
    if (!stationNetBookOpen() || !stationNet->stateChanged())
        return;
    const FileSaver::Job job = stationNet->stateFileJob();
    QString error;
    if (!stationNet->saveState(&error))
        reportWrite(job.path, false, error);
}

void BrisolvaneZEFA::stationNetApplyRemote(const QStringList &)
{
    // The same path as a change made here: dupe flags, the files, the list, the evaluation.
    QSO_Update_DUPE_state();
    // The list took the changes in as they came; it is ordered as a rebuild orders it.
    saveChangedLog(LogChange::FromNetwork, [this] {
        refreshListAfterChange();
        showEvaluationAgain();
    });
}

void BrisolvaneZEFA::showStationNetState()
{
    // Off, the field shows only messages dropped and changes of this exercise that wait.
    if (!stationNet
        || (!stationNet->running() && stationNet->dropped() == 0 && stationNet->nameInUse().isEmpty()
            && (stationNet->waiting() == 0 || !stationNetBookOpen()))) {
        if (stationNetIndicator)
            stationNetIndicator->hide();
        return;
    }
    if (!stationNetIndicator) {
        stationNetIndicator = new QLabel(this);
        stationNetIndicator->setObjectName(QStringLiteral("label_stationnet"));
        statusBar()->addPermanentWidget(stationNetIndicator);
    }
    // Called for every change of the network's state: only what differs is set (a style
    // sheet set again polishes the label again).
    setIndicatorText(stationNetIndicator, stationNet->statusText());
    const QString tip = stationNet->statusToolTip();
    if (stationNetIndicator->toolTip() != tip)
        stationNetIndicator->setToolTip(tip);
    const bool nameInUse = !stationNet->nameInUse().isEmpty();
    if (nameInUse && !stationNet->running()) {
        actionStationNetConnect->setEnabled(true);
        actionStationNetDisconnect->setEnabled(false);
    }
    const bool trouble =
        nameInUse || (stationNet->running() && stationNet->linkState() != StationNet::Link::Connected);
    const QString style = trouble ? QStringLiteral("QLabel{background : orange;}") : QString();
    if (stationNetIndicator->styleSheet() != style)
        stationNetIndicator->setStyleSheet(style);
    stationNetIndicator->show();
}
