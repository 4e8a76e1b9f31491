#pragma once
// The station network as the window runs it: several positions of one station share one live
// log through an MQTT broker. The rules and the link are in net/StationNet*; the panel reads
// the settings and keeps the secrets, starts and stops the network, books every change of the
// log made here, leaves and joins the open exercise, shows the network's state in the status
// bar and has what other positions logged followed by the files, the list and the evaluation.
// The window hands it the widgets of its area and what it needs of the rest of the program,
// and forwards the operations the other areas name.
#include "logfile/QSOrecord.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class Dialog_StationNet;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSettings;
class QStatusBar;
class QTimer;
class QTreeView;
class QWidget;
class QsoLog;
struct ContestDefinition;
struct Preferences;
namespace StationNet {
class Node;
struct Scope;
}

class StationNetPanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the area, where the window's form puts them (object names in comments).
    struct Widgets {
        QMenu *menu = nullptr;          // menuCAT_und_CW_Keyer: the three actions go at its end
        QComboBox *band = nullptr;      // comboBox_QSOband: this position's band for the others
        QComboBox *mode = nullptr;      // comboBox_QSOmode
        QComboBox *operatorBox = nullptr; // comboBox_operator
        QTreeView *list = nullptr;      // treeWidget: its id column shows the position while on
        QStatusBar *statusBar = nullptr; // statusbar: the field label_stationnet and the messages
        QWidget *dialogParent = nullptr; // the dialogs' parent
    };

    // What the panel uses of the rest of the program.
    struct Context {
        QsoLog &log;                      // the log the network shares
        QSettings &settings;              // the broker, user, position and whether a secret is kept
        const Preferences &prefs;         // the working folder, where the state files lie
        const ContestDefinition &contest; // the checks contacts from the network pass
        std::function<StationNet::Scope()> scope; // the open exercise
        // What follows a change the network made to the log: the dupe flags; the files
        // (`fromNetwork`: changes of other positions), written while `meanwhile` runs; the list
        // (`whole`: rebuilt, else searched and ordered again); the evaluation.
        std::function<void()> dupesFollow;
        std::function<void(bool fromNetwork, const std::function<void()> &meanwhile)> filesFollow;
        std::function<void(bool whole)> listFollows;
        std::function<void()> evaluationFollows;
        // A file that could not be written, reported as every failed write is.
        std::function<void(const QString &path, const QString &error)> writeFailed;
    };

    // Adds the three actions to the menu and connects them; with automatic connect set, the
    // network is switched on a moment later (after the start-up reload of the log).
    StationNetPanel(const Widgets &widgets, const Context &context, QObject *parent = nullptr);
    ~StationNetPanel() override;

    // --- the operator's actions ---
    void settingsDialog();
    // Switches the network on: the password from the key store, else asked for once.
    void connectNetwork();
    // Switches it on with `password` (after the shared secret was read from the key store).
    void start(const QString &password);
    void disconnectNetwork();

    // --- the state ---
    bool isOn() const;
    // The node once the network was on or a change waited for it; else null.
    const StationNet::Node *node() const { return net; }
    // The node while the network runs; else null.
    const StationNet::Node *runningNode() const;
    // The status field waits a moment to follow what the network just did.
    bool statusPending() const;
    // The id of the next contact: "<number>@<position>" with the network on, else the next plain number.
    QString nextId() const;

    // --- changes of the log made here ---
    // A contact logged, edited or deleted here goes out to the other positions; with the
    // network off, an edit or delete of a contact it knows waits for the next connect.
    void logged(const QSOrecord &record);
    void edited(const QSOrecord &record);
    void deleted(const QString &id);
    // "Delete all": a tombstone for each contact, and the files written at once.
    void deletedAll(const QStringList &ids);
    // Contacts imported from a file become this position's and go out.
    void imported();
    // The state file, when the network is on or the open exercise's bookkeeping is open.
    void saveState();
    // With the network on, or changes waiting for it: the state file joins the durable writes
    // of the log files when it holds something new they cannot replace.
    void writeState();

    // --- the open exercise ---
    // Before another exercise or working folder replaces the log: the network leaves the old
    // scope. Afterwards it joins the scope of the exercise now open (also when only the
    // station call changed).
    void leaveExercise();
    void followExercise();

private:
    QAction *addAction(const QString &text, const char *objectName);
    QString positionName();
    void started(bool ok, int renamed, const QString &error);
    // The node that books a change of `id`: the running one, or with the network off the
    // bookkeeping of the open exercise when the contact has a network id; else none.
    StationNet::Node *book(const QString &id);
    // True when the network is on or the open exercise's bookkeeping is open while off.
    bool bookOpen() const;
    void ensureNode();
    void showPresence();
    // The secret as the dialog left it, kept under the broker address `url` (moved there from
    // `oldUrl` when only the address changed).
    void storeSecret(const QString &oldUrl, const QString &url, const Dialog_StationNet &dialog);
    void writeSecret(const QString &url, const QString &secret);
    // Contacts from other positions, already in the log: files, list and evaluation follow.
    void applyRemote();
    void showState();

    Widgets w;
    Context ctx;
    StationNet::Node *net = nullptr; // once the network was on or a change waited for it
    QLabel *indicator = nullptr;     // label_stationnet, made the first time it has something to show
    QTimer *statusTimer = nullptr;   // the field follows the network's changes in one go
    QAction *settingsAction = nullptr;   // actionStationNetSettings
    QAction *connectAction = nullptr;    // actionStationNetConnect
    QAction *disconnectAction = nullptr; // actionStationNetDisconnect
    QString sessionPassword; // when no key store runs: asked once, kept in memory only
    QString sessionSecret;   // the station's shared secret, read from the key store at connect
    bool secretRead = false;
    bool left = false; // left for an exercise change, to be joined again
};
