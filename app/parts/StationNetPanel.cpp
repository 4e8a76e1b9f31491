// The station network: several positions of one station share one live log through an MQTT
// broker. The rules and the link are in net/StationNet*; this panel reads the settings,
// starts and stops the network and brings what other positions logged into the log's files,
// the list and the evaluation.
#include "parts/StationNetPanel.h"
#include "contest/ContestDefinition.h"
#include "core/AppSettings.h"
#include "dialogs/Dialog_StationNet.h"
#include "logfile/QsoLog.h"
#include "net/StationNetLink.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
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

StationNetPanel::StationNetPanel(const Widgets &widgets, const Context &context, QObject *parent)
    : QObject(parent), w(widgets), ctx(context)
{
    w.menu->addSeparator();
    settingsAction = addAction(QStringLiteral("Stationsnetz ..."), "actionStationNetSettings");
    connectAction = addAction(QStringLiteral("Stationsnetz verbinden"), "actionStationNetConnect");
    disconnectAction = addAction(QStringLiteral("Stationsnetz trennen"), "actionStationNetDisconnect");
    disconnectAction->setEnabled(false);
    connect(settingsAction, &QAction::triggered, this, &StationNetPanel::settingsDialog);
    connect(connectAction, &QAction::triggered, this, &StationNetPanel::connectNetwork);
    connect(disconnectAction, &QAction::triggered, this, &StationNetPanel::disconnectNetwork);

    // Band, mode and operator of this position, for the others' status field.
    const auto presence = [this] {
        if (isOn())
            showPresence();
    };
    connect(w.band, &QComboBox::currentTextChanged, this, presence);
    connect(w.mode, &QComboBox::currentTextChanged, this, presence);
    connect(w.operatorBox, &QComboBox::currentTextChanged, this, presence);

    // After the start-up reload of the log.
    if (ZefaSettings::value(ctx.settings, SettingsKey::StationNet_AutoEnable, 0).toInt() == 1)
        QTimer::singleShot(400, this, &StationNetPanel::connectNetwork);
}

StationNetPanel::~StationNetPanel() = default;

QAction *StationNetPanel::addAction(const QString &text, const char *objectName)
{
    QAction *action = w.menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

void StationNetPanel::showPresence()
{
    net->setPresence(w.band->currentText(), w.mode->currentText(), w.operatorBox->currentText());
}

QString StationNetPanel::positionName()
{
    // A position without a name of its own gets one, kept from then on: the host name alone
    // would be the same on two computers set up alike.
    QString name = ZefaSettings::value(ctx.settings, SettingsKey::StationNet_Position).toString();
    if (name.isEmpty()) {
        name = Dialog_StationNet::defaultPositionName();
        ZefaSettings::setValue(ctx.settings, SettingsKey::StationNet_Position, name);
        ctx.settings.sync();
    }
    return name;
}

bool StationNetPanel::isOn() const { return net && net->running(); }

const StationNet::Node *StationNetPanel::runningNode() const { return isOn() ? net : nullptr; }

bool StationNetPanel::statusPending() const { return statusTimer && statusTimer->isActive(); }

void StationNetPanel::settingsDialog()
{
    QSettings &settings = ctx.settings;
    Dialog_StationNet dialog(w.dialogParent);
    dialog.url->setText(ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString());
    dialog.caFile->setText(ZefaSettings::value(settings, SettingsKey::StationNet_CAFile).toString());
    dialog.user->setText(ZefaSettings::value(settings, SettingsKey::StationNet_User).toString());
    dialog.position->setText(positionName());
    if (net && !net->nameInUse().isEmpty())
        dialog.showNameInUse(net->nameInUse(), net->suggestedName());
    dialog.autoConnect->setChecked(ZefaSettings::value(settings, SettingsKey::StationNet_AutoEnable, 0).toInt() == 1);
    dialog.password->setText(sessionPassword);
    dialog.setSecret(sessionSecret, ZefaSettings::value(settings, SettingsKey::StationNet_SecretStored, 0).toInt() == 1);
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
    storeSecret(oldUrl, url, dialog);

    const QString password = dialog.password->text();
    if (user.isEmpty() || password.isEmpty())
        return;
    // The password goes to the desktop's key store; where none runs it stays in memory for
    // this session only and is asked for again after the next start.
    sessionPassword = password;
    auto *job = new QKeychain::WritePasswordJob(kKeychainService, keychainJobOwner());
    job->setAutoDelete(true);
    job->setKey(keychainKey(user, url));
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError) {
            qWarning().noquote() << "Station network: the password could not be stored in the key store:"
                                 << done->errorString();
            w.statusBar->showMessage(QStringLiteral("Kein Schlüsselspeicher: das Passwort gilt nur bis zum "
                                                    "Programmende."),
                                     8000);
        }
    });
    job->start();
}

void StationNetPanel::storeSecret(const QString &oldUrl, const QString &url, const Dialog_StationNet &dialog)
{
    const bool stored = ZefaSettings::value(ctx.settings, SettingsKey::StationNet_SecretStored, 0).toInt() == 1;
    if (!dialog.secretChanged() && (!stored || url == oldUrl))
        return;
    if (!dialog.secretChanged() && !secretRead) {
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
            sessionSecret = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
            secretRead = true;
            writeSecret(url, sessionSecret);
        });
        read->start();
        return;
    }
    writeSecret(url, dialog.secretChanged() ? dialog.secret->text() : sessionSecret);
}

void StationNetPanel::writeSecret(const QString &url, const QString &secret)
{
    sessionSecret = secret;
    secretRead = true;
    ZefaSettings::setValue(ctx.settings, SettingsKey::StationNet_SecretStored, secret.isEmpty() ? 0 : 1);
    ctx.settings.sync();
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
            w.statusBar->showMessage(QStringLiteral("Kein Schlüsselspeicher: das Stationsgeheimnis gilt nur bis zum "
                                                    "Programmende."),
                                     8000);
        }
    });
    job->start();
}

void StationNetPanel::connectNetwork()
{
    const QString url = ZefaSettings::value(ctx.settings, SettingsKey::StationNet_URL).toString();
    const QString user = ZefaSettings::value(ctx.settings, SettingsKey::StationNet_User).toString();
    if (url.isEmpty()) {
        w.statusBar->showMessage(QStringLiteral("Stationsnetz: zuerst unter Einstellungen → Stationsnetz ... einen "
                                                "Broker eintragen."),
                                 8000);
        return;
    }
    if (user.isEmpty() || !sessionPassword.isEmpty()) {
        start(sessionPassword);
        return;
    }
    // The key store answers on its own time; the window goes on meanwhile.
    auto *job = new QKeychain::ReadPasswordJob(kKeychainService, keychainJobOwner());
    job->setAutoDelete(true);
    job->setKey(keychainKey(user, url));
    connect(job, &QKeychain::Job::finished, this, [this, user](QKeychain::Job *done) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(done);
        if (read->error() == QKeychain::NoError) {
            start(read->textData());
            return;
        }
        qInfo().noquote() << "Station network: no password from the key store:" << read->errorString();
        bool ok = false;
        const QString password =
            QInputDialog::getText(w.dialogParent, QStringLiteral("Stationsnetz"),
                                  QStringLiteral("Passwort für %1 am Broker (wird nicht gespeichert):").arg(user),
                                  QLineEdit::Password, QString(), &ok);
        if (!ok)
            return;
        sessionPassword = password;
        start(password);
    });
    job->start();
}

void StationNetPanel::ensureNode()
{
    if (net)
        return;
    net = new StationNet::Node(ctx.log, this);
    connect(net, &StationNet::Node::storeChanged, this, &StationNetPanel::applyRemote);
    // The field follows the network a moment later, once for everything that happened in that
    // moment: a contact the broker acknowledges meanwhile leaves it as it was, instead of
    // turning it into "1 Kontakt wartet" and back for every contact logged (two new texts laid
    // out and painted while the operator goes on typing, for a state no one could read).
    statusTimer = new QTimer(this);
    statusTimer->setSingleShot(true);
    statusTimer->setInterval(kStationNetStatusDelayMs);
    connect(statusTimer, &QTimer::timeout, this, &StationNetPanel::showState);
    connect(net, &StationNet::Node::statusChanged, statusTimer, [this] {
        if (!statusTimer->isActive())
            statusTimer->start();
    });
}

void StationNetPanel::start(const QString &password)
{
    QSettings &settings = ctx.settings;
    const QString url = ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString();
    if (!secretRead && ZefaSettings::value(settings, SettingsKey::StationNet_SecretStored, 0).toInt() == 1) {
        // The shared secret first, from the key store; without it the network runs unsigned
        // and the status says so.
        auto *job = new QKeychain::ReadPasswordJob(kKeychainService, keychainJobOwner());
        job->setAutoDelete(true);
        job->setKey(secretKey(url));
        connect(job, &QKeychain::Job::finished, this, [this, password](QKeychain::Job *done) {
            auto *read = static_cast<QKeychain::ReadPasswordJob *>(done);
            if (read->error() == QKeychain::NoError)
                sessionSecret = read->textData();
            else
                qWarning().noquote() << "Station network: no shared secret from the key store:" << read->errorString();
            secretRead = true;
            start(password);
        });
        job->start();
        return;
    }
    ensureNode();
    StationNet::LinkSettings credentials;
    credentials.user = ZefaSettings::value(settings, SettingsKey::StationNet_User).toString();
    credentials.password = password;
    credentials.secret = sessionSecret.toUtf8();
    credentials.caFile = ZefaSettings::value(settings, SettingsKey::StationNet_CAFile).toString();
    const QString position = positionName();
    int renamed = 0;
    QString error;
    left = false;
    const bool ok = net->start(ZefaSettings::value(settings, SettingsKey::StationNet_URL).toString(), credentials,
                               ctx.scope(), position, ctx.prefs.defaultSavefolder, &renamed, &error);
    started(ok, renamed, error);
}

void StationNetPanel::started(bool ok, int renamed, const QString &error)
{
    if (!ok) {
        qWarning().noquote() << "Station network not started:" << error;
        w.statusBar->showMessage(QStringLiteral("Stationsnetz: ") + error, 10000);
        connectAction->setEnabled(true);
        disconnectAction->setEnabled(false);
        w.list->hideColumn(QsoField::Id);
        showState();
        return;
    }
    // Before the first message comes in: contacts from the network pass the checks of this
    // exercise's contest, as typed ones do.
    net->setContestChecks({ctx.contest.contestname, ctx.contest.modes});
    const QString position = net->ledger().position();
    qInfo().noquote() << "Station network on as position" << position << "for" << net->ledger().scope().prefix();
    connectAction->setEnabled(false);
    disconnectAction->setEnabled(true);
    // The list shows which position logged each contact: the position is part of the id.
    w.list->showColumn(QsoField::Id);
    // Wide enough for this position's ids even while the list is still empty.
    const int idWidth = w.list->fontMetrics().horizontalAdvance(QStringLiteral("9999@") + position) + 16;
    if (w.list->columnWidth(QsoField::Id) < idWidth)
        w.list->setColumnWidth(QsoField::Id, idWidth);
    if (renamed > 0) {
        qInfo().noquote() << "Station network:" << renamed << "contacts renamed to network ids or taken from the queue";
        ctx.dupesFollow();
        ctx.filesFollow(false, [this] { ctx.listFollows(true); });
    } else {
        // The state file from the start belongs beside the files.
        net->saveState();
    }
    showPresence();
    showState();
}

void StationNetPanel::leaveExercise()
{
    if (!isOn())
        return;
    // Nothing of the old exercise may reach the log that replaces it.
    net->stop();
    left = true;
}

void StationNetPanel::followExercise()
{
    if (!net)
        return;
    const bool moved =
        isOn() && (!(net->ledger().scope() == ctx.scope()) || net->workingFolder() != ctx.prefs.defaultSavefolder);
    if (!left && !moved)
        return;
    left = false;
    int renamed = 0;
    QString error;
    const bool ok = net->restart(ctx.scope(), ctx.prefs.defaultSavefolder, &renamed, &error);
    started(ok, renamed, error);
}

void StationNetPanel::disconnectNetwork()
{
    left = false;
    if (net)
        net->stop();
    connectAction->setEnabled(true);
    disconnectAction->setEnabled(false);
    w.list->hideColumn(QsoField::Id);
    showState();
}

QString StationNetPanel::nextId() const { return isOn() ? net->nextId() : ctx.log.nextId(); }

void StationNetPanel::logged(const QSOrecord &record)
{
    if (isOn())
        net->added(record);
}

StationNet::Node *StationNetPanel::book(const QString &id)
{
    if (isOn())
        return net;
    // Off: a contact the network already knows (a network id) is counted in its exercise's
    // bookkeeping and goes out at the next connect; a plain number goes out as a whole then.
    if (!StationNet::splitNetworkId(id))
        return nullptr;
    const QString position = StationNet::cleanPositionName(positionName());
    const StationNet::Scope scope = ctx.scope();
    if (position.isEmpty() || !scope.isValid())
        return nullptr;
    ensureNode();
    net->openLedger(scope, position, ctx.prefs.defaultSavefolder);
    return net;
}

bool StationNetPanel::bookOpen() const
{
    return net && (net->running() || net->openFor(ctx.scope(), ctx.prefs.defaultSavefolder));
}

void StationNetPanel::edited(const QSOrecord &record)
{
    if (StationNet::Node *node = book(record.value(QsoField::Id)))
        node->edited(record);
}

void StationNetPanel::deleted(const QString &id)
{
    if (StationNet::Node *node = book(id))
        node->deleted(id);
}

void StationNetPanel::deletedAll(const QStringList &ids)
{
    bool booked = false;
    for (const QString &id : ids) {
        if (StationNet::Node *node = book(id)) {
            node->deleted(id);
            booked = true;
        }
    }
    // The tombstones wait on disk, and the files agree with them.
    if (booked)
        ctx.filesFollow(false, [] {});
}

void StationNetPanel::imported()
{
    if (isOn())
        net->adoptImported();
}

void StationNetPanel::saveState()
{
    if (bookOpen())
        net->saveState();
}

void StationNetPanel::writeState()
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
    if (!bookOpen() || !net->stateChanged())
        return;
    const FileSaver::Job job = net->stateFileJob();
    QString error;
    if (!net->saveState(&error))
        ctx.writeFailed(job.path, error);
}

void StationNetPanel::applyRemote()
{
    // The same path as a change made here: dupe flags, the files, the list, the evaluation.
    ctx.dupesFollow();
    // The list took the changes in as they came; it is ordered as a rebuild orders it.
    ctx.filesFollow(true, [this] {
        ctx.listFollows(false);
        ctx.evaluationFollows();
    });
}

void StationNetPanel::showState()
{
    // Off, the field shows only messages dropped and changes of this exercise that wait.
    if (!net
        || (!net->running() && net->dropped() == 0 && net->nameInUse().isEmpty()
            && (net->waiting() == 0 || !bookOpen()))) {
        if (indicator)
            indicator->hide();
        return;
    }
    if (!indicator) {
        indicator = new QLabel(w.statusBar);
        indicator->setObjectName(QStringLiteral("label_stationnet"));
        w.statusBar->addPermanentWidget(indicator);
    }
    // Called for every change of the network's state: only what differs is set (a style
    // sheet set again polishes the label again).
    setIndicatorText(indicator, net->statusText());
    const QString tip = net->statusToolTip();
    if (indicator->toolTip() != tip)
        indicator->setToolTip(tip);
    const bool nameInUse = !net->nameInUse().isEmpty();
    if (nameInUse && !net->running()) {
        connectAction->setEnabled(true);
        disconnectAction->setEnabled(false);
    }
    const bool trouble = nameInUse || (net->running() && net->linkState() != StationNet::Link::Connected);
    const QString style = trouble ? QStringLiteral("QLabel{background : orange;}") : QString();
    if (indicator->styleSheet() != style)
        indicator->setStyleSheet(style);
    indicator->show();
}
