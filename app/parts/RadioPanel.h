#pragma once
// The radio and keyer panel: the radio link (flrig or rigctld), the WinKeyer link, the CW
// macros and keys, and what the form shows of them (frequency label, band and mode boxes
// following the radio, the CW dock, the two connect actions). It owns the links and their
// state; the window hands it the widgets of its area and what it needs of the rest of the
// program, and forwards the operations the menus and keys name.
#include "rig/CwMessages.h"
#include "rig/RadioLink.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class BandTable;
class KeyerLink;
class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QStatusBar;
class QWidget;
struct ContestDefinition;
struct Preferences;

class RadioPanel : public QObject
{
    Q_OBJECT
public:
    // The widgets of the area, where the window's form puts them (object names in comments).
    struct Widgets {
        QLabel *frequency = nullptr;        // label_CATfrequency
        QLabel *frequencyCaption = nullptr; // label_Frequ
        QComboBox *band = nullptr;          // comboBox_QSOband, shared with the entry form
        QComboBox *mode = nullptr;          // comboBox_QSOmode, shared with the entry form
        QComboBox *runOrSnp = nullptr;      // comboBox_CW_Run_SNP
        QSpinBox *wpm = nullptr;            // spinBox_CWWPM
        QLineEdit *keyboardField = nullptr; // lineEdit_CW_message_direkt
        std::array<QPushButton *, 7> macroButtons{}; // pushButton_CW_F1 to pushButton_CW_F7
        QPushButton *stop = nullptr;        // pushButton_CWstop
        QDockWidget *dock = nullptr;        // dockWidget_CATCW
        QAction *connectRadio = nullptr;    // action_CAT_flRigconnect
        QAction *radioSettings = nullptr;   // actionCATSettings
        QAction *connectKeyer = nullptr;    // actionWinKeyer_Autostart
        QAction *keyerSettings = nullptr;   // actionCW_Keyer_Setup
        QAction *macroSettings = nullptr;   // actionCW_MessagesDialog
        QStatusBar *statusBar = nullptr;    // statusbar; the link indicator goes there too
        QWidget *dialogParent = nullptr;    // the dialogs' and boxes' parent
    };

    // What the panel uses of the rest of the program.
    struct Context {
        Preferences &prefs;               // radio, keyer and macro preferences, changed by the dialogs
        QSettings &settings;              // where the dialogs store them
        const ContestDefinition &contest; // the bands, modes and name the form follows
        BandTable &bands;                 // the bands' last frequencies
        // The values a macro's variables stand for, as the form and the station show them now.
        std::function<CwMessages::Variables()> macroVariables;
    };

    // Connects the panel's widgets; the frequency label and its caption are hidden until a
    // radio link is up.
    RadioPanel(const Widgets &widgets, const Context &context, QObject *parent = nullptr);
    ~RadioPanel() override;

    // --- the radio link ---
    // Connects when no link is up or being made, else disconnects (the radio action).
    void toggleRadioLink();
    // The radio settings dialog; new values take effect at the next connection.
    void radioSettingsDialog();
    // A reading from the radio: the frequency label, its colour, and the band and mode boxes.
    void showReading(const RigReading &reading);
    // After the program or the operator changed the band or mode box: the next reading is
    // shown, so that the form never keeps a band or mode the radio is not on.
    void followRadioAgain();
    // The operator chose a band or mode (in the box or with its key): only this tunes the radio.
    void bandChosen();
    void modeChosen();
    // The band field of a contact logged now: the radio's frequency while the link reads it,
    // else the band box's band.
    QString contactBandField() const;
    // "flRig" or "rigctld": the chosen radio program as the operator sees it.
    QString radioName() const;
    bool radioConnected() const { return catConnected; } // came up and has not been closed
    bool radioLinkDown() const { return catLinkDown; }   // dropped and trying again
    bool hasRadioLink() const { return radioLink != nullptr; }
    // The poll period and the pauses between new tries of the next radio link.
    void setRadioTiming(const RadioTiming &timing) { radioTiming = timing; }
    RadioTiming radioLinkTiming() const { return radioTiming; }

    // --- CW ---
    // Expands a macro entry with the current variables.
    QString prepareMessage(const QString &entry) const;
    // Sends an expanded text to the chosen keyer; what cannot be keyed is named in the status bar.
    void sendCw(const QString &text);
    // F1 to F7 (`key` 1 to 7): the macro of that key in the RUN or SnP set.
    void sendMacroKey(int key);
    // The Insert key's macro.
    void sendInsertMessage();
    void stopCw();
    // The speed box changed: the chosen keyer gets its value.
    void speedChanged();
    void speedUp();
    void speedDown();
    void switchRunSnp();
    // The captions and tool tips of the seven macro buttons.
    void updateMacroButtons();
    // The keyboard field changed: a word followed by a blank goes out.
    void keyboardFieldChanged();
    void keyerSettingsDialog();
    void macroDialog();

    // --- the WinKeyer link ---
    // Connects the chosen WinKeyer when none is up or being opened, else disconnects.
    void toggleKeyerLink();
    bool keyerConnected() const { return wkConnected; }
    bool keyerConnecting() const { return wkConnecting; }
    bool hasKeyerLink() const { return keyerLink != nullptr; }
    // The waits of host open for the next WinKeyer link.
    void setKeyerHostOpenPause(int ms) { keyerHostOpenPauseMs = ms; }

    // Ends both links (for closing): calls in progress are cut short, the keyer gets host close.
    void closeLinks();

private:
    void radioStateChanged(const RadioLinkState &state);
    void keyerOpened(bool ok, const QStringList &log, bool noAnswer);
    void keyerLost(const QString &error);
    CwMessages::Keyer route() const;
    void closeRadioLink();
    void applyDisconnected(const QString &actionText);
    void showRadioIndicator(const QString &text);
    void closeKeyerLink();

    Widgets w;
    Context ctx;
    RadioLink *radioLink = nullptr; // on its own thread; null when there is none
    KeyerLink *keyerLink = nullptr; // on its own thread; null when there is none
    bool catConnected = false;
    bool catConnecting = false;  // the first attempt of the radio link runs
    bool catLinkDown = false;
    double catFrequencyHz = 0;   // the radio's frequency as last read; 0 for none
    bool followingRadio = false; // the band and mode boxes are being set from a reading
    bool wkConnected = false;
    bool wkConnecting = false;   // the WinKeyer is being opened
    bool followingKnob = false;  // the speed box is being set from the WinKeyer's knob
    RadioTiming radioTiming;
    int keyerHostOpenPauseMs = 500;
    QLabel *radioLinkIndicator = nullptr; // the link's state in the status bar while it is down
};
