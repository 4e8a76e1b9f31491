// The radio through flrig or rigctld, and CW through the radio or a WinKeyer. Every call to
// a radio or keyer runs on its link's own thread: the handlers here only queue requests and
// show what the links report.
#include "parts/RadioPanel.h"
#include "contest/ContestDefinition.h"
#include "contest/UtilParameters.h"
#include "core/AppSettings.h"
#include "core/Now.h"
#include "dialogs/CATandCWSettingsDialog.h"
#include "dialogs/CW_Keyer_Config.h"
#include "dialogs/CW_Messages_Dialog.h"
#include "dialogs/MessageBox.h"
#include "rig/KeyerLink.h"
#include "rig/Rigctld.h"
#include "rig/RigWinkeyer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>

namespace {
// The dock title doubles as state: radioStateChanged compares the title with this text to tell
// whether it may put the radio's name there. Setting the disconnected title with any other wording
// would make that comparison miss.
const QString kNotConnected = QStringLiteral("CW Makros (Nicht verbunden)");
}

// Wires the form's widgets to the handlers; no link is created here. Radio and keyer links come
// into being in toggleRadioLink and toggleKeyerLink.
RadioPanel::RadioPanel(const Widgets &widgets, const Context &context, QObject *parent)
    : QObject(parent), w(widgets), ctx(context)
{
    // The frequency is meaningless without a radio, so it stays hidden until the first Up report;
    // applyDisconnected hides it again.
    w.frequency->hide();
    w.frequencyCaption->hide();
    // Only a choice of the operator's own goes to the radio (activated: chosen in the box).
    connect(w.band, QOverload<int>::of(&QComboBox::activated), this, &RadioPanel::bandChosen);
    connect(w.mode, QOverload<int>::of(&QComboBox::activated), this, &RadioPanel::modeChosen);
    // textChanged also fires when the handler itself clears the field; that second call finds no
    // trailing space and returns at once.
    connect(w.keyboardField, &QLineEdit::textChanged, this, &RadioPanel::keyboardFieldChanged);
    // valueChanged fires for changes by the program too, so the keyer's knob and speedUp and
    // speedDown reach speedChanged the same way as typing in the box.
    connect(w.wpm, QOverload<int>::of(&QSpinBox::valueChanged), this, &RadioPanel::speedChanged);
    // Buttons count from 0 and keys from 1: the button at index 0 sends key 1, labelled F1.
    for (int i = 0; i < int(w.macroButtons.size()); ++i)
        connect(w.macroButtons.at(i), &QPushButton::clicked, this, [this, i] { sendMacroKey(i + 1); });
    connect(w.stop, &QPushButton::clicked, this, &RadioPanel::stopCw);
    // Filled before the next connect, so adding the entries does not run updateMacroButtons. A box
    // that already has entries keeps them.
    if (w.runOrSnp->count() == 0)
        w.runOrSnp->addItems({QStringLiteral("RUN"), QStringLiteral("SnP")});
    connect(w.runOrSnp, &QComboBox::currentTextChanged, this, &RadioPanel::updateMacroButtons);
    connect(w.radioSettings, &QAction::triggered, this, [this] { radioSettingsDialog(); });
    connect(w.connectRadio, &QAction::triggered, this, [this] { toggleRadioLink(); });
    connect(w.keyerSettings, &QAction::triggered, this, [this] { keyerSettingsDialog(); });
    connect(w.macroSettings, &QAction::triggered, this, [this] { macroDialog(); });
    connect(w.connectKeyer, &QAction::triggered, this, [this] { toggleKeyerLink(); });
}

RadioPanel::~RadioPanel() { closeLinks(); }

// Drops both links but leaves the connection flags and the widgets as they are. The flags can
// therefore outlive a link, which is why the handlers test the pointer beside the flag. Deleting a
// null link does nothing, so a repeated call is harmless.
void RadioPanel::closeLinks()
{
    delete radioLink;
    radioLink = nullptr;
    delete keyerLink;
    keyerLink = nullptr;
}

// --- the radio link ---

QString RadioPanel::radioName() const
{
    // A live link names its own backend, so changing the preference while connected does not
    // rename the running connection. Without a link the name is the one the next connection would
    // use.
    return radioLink ? radioLink->backendName() : ctx.prefs.CAT_Backend;
}

QString RadioPanel::contactBandField() const
{
    // While the link is down, catFrequencyHz still holds the last reading; the first argument
    // tells the rule that this frequency is not current, and the band box's text is passed along
    // as the other source.
    return CatRules::bandFieldForContact(catConnected && !catLinkDown, catFrequencyHz, w.band->currentText());
}

// Does nothing while showReading is setting the boxes: otherwise showing one reading would itself
// request that the next be shown again.
void RadioPanel::followRadioAgain()
{
    // The boxes were set by the program (a contest's lists, a restored band or mode) or by
    // the operator: either way the radio's next reading is shown, so that the form never
    // keeps a band or mode the radio is not on. Only the operator's choice tunes the radio.
    if (catConnected && radioLink && !followingRadio)
        radioLink->showNextReading();
}

void RadioPanel::bandChosen()
{
    // Without a radio the band box is a plain form entry and nothing has to be tuned.
    if (!catConnected || !radioLink)
        return;
    const BandRow *row = ctx.bands.row(w.band->currentText());
    // The default frequency is required even if the band has a last frequency, because the choice
    // below dereferences it as the fallback. A dropped link also ends here, so no tuning request
    // is queued for a radio that is away.
    if (!row || !row->defaultFrequency || catLinkDown) {
        qWarning().noquote() << QStringLiteral("Setting freq via %1 failed").arg(radioName());
        return;
    }
    // The band's last reported frequency wins if it is above zero; an unset value and a stored 0
    // both fall back to the default. With a last frequency of 7032000 the radio goes to 7032000;
    // with none it goes to the band's default.
    const qint64 target = row->lastFrequency.value_or(0) > 0 ? *row->lastFrequency : *row->defaultFrequency;
    radioLink->setFrequency(double(target));
}

void RadioPanel::modeChosen()
{
    if (!catConnected || !radioLink)
        return;
    if (catLinkDown) {
        qWarning().noquote() << QStringLiteral("Setting mode via %1 failed").arg(radioName());
        return;
    }
    radioLink->setMode(w.mode->currentText());
}

// Edits the stored connection settings. A link already running keeps the address and port it was
// built with; the new values count from the next toggleRadioLink.
void RadioPanel::radioSettingsDialog()
{
    Preferences &prefs = ctx.prefs;
    CATandCWSettingsDialog dialog(w.dialogParent);
    bool ok = false;
    dialog.catbackend->setCurrentText(prefs.CAT_Backend);
    dialog.ipv4address->setText(prefs.CAT_IPv4Adress);
    // The port is kept as text. If it is not a number, the dialog keeps its own initial port and
    // the rest of the form is still filled.
    const int port = prefs.CAT_Port.toInt(&ok);
    if (ok)
        dialog.catport->setValue(port);
    else
        qWarning() << "Could not set CAT values";
    dialog.flrigautoconnect->setChecked(prefs.CAT_AutoEnable == 1);
    // Cancelling leaves both the preferences in memory and the stored settings untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    prefs.CAT_Backend = dialog.catbackend->currentText();
    prefs.CAT_IPv4Adress = dialog.ipv4address->text().trimmed();
    prefs.CAT_Port = QString::number(dialog.catport->value());
    prefs.CAT_AutoEnable = dialog.flrigautoconnect->isChecked() ? 1 : 0;
    ZefaSettings::setValue(ctx.settings, SettingsKey::CAT_Backend, prefs.CAT_Backend);
    ZefaSettings::setValue(ctx.settings, SettingsKey::CAT_IPv4Adress, prefs.CAT_IPv4Adress);
    ZefaSettings::setValue(ctx.settings, SettingsKey::CAT_Port, prefs.CAT_Port);
    ZefaSettings::setValue(ctx.settings, SettingsKey::CAT_AutoEnable, prefs.CAT_AutoEnable);
    // Writes the settings out now instead of leaving it to a later moment, so they survive an
    // abrupt end of the program.
    ctx.settings.sync();
}

// Removes the link, the connecting flag and the indicator, but not catConnected or the window's
// texts. Callers follow it with applyDisconnected, which resets those.
void RadioPanel::closeRadioLink()
{
    delete radioLink; // the link's thread ends on its own; nothing it says reaches us now
    radioLink = nullptr;
    catConnecting = false;
    showRadioIndicator(QString());
}

void RadioPanel::showRadioIndicator(const QString &text)
{
    // The label is created at the first text that has something to say; asking to hide it before
    // then creates nothing. Later calls reuse the same label, and an empty text hides it.
    if (!radioLinkIndicator) {
        if (text.isEmpty())
            return;
        radioLinkIndicator = new QLabel(w.statusBar);
        radioLinkIndicator->setObjectName(QStringLiteral("label_radiolink"));
        radioLinkIndicator->setStyleSheet(QStringLiteral("QLabel{background : orange;}"));
        w.statusBar->addPermanentWidget(radioLinkIndicator);
    }
    radioLinkIndicator->setText(text);
    radioLinkIndicator->setVisible(!text.isEmpty());
}

// Puts the window and the radio state back to disconnected. An empty actionText leaves the menu
// entry's wording as it is, which the failure path uses.
void RadioPanel::applyDisconnected(const QString &actionText)
{
    // setChecked does not emit triggered, so unticking the action here does not run
    // toggleRadioLink again.
    w.connectRadio->setChecked(false);
    if (!actionText.isEmpty())
        w.connectRadio->setText(actionText);
    w.dock->setWindowTitle(kNotConnected);
    w.frequency->hide();
    w.frequencyCaption->hide();
    catConnected = false;
    catLinkDown = false;
    // Cleared so that a later contact cannot take its band from a frequency of the closed
    // connection.
    catFrequencyHz = 0;
}

void RadioPanel::toggleRadioLink()
{
    // A click while the connection is still being made cancels it, just as a click on a finished
    // connection closes it.
    if (catConnected || catConnecting) {
        // Read before the link is deleted: afterwards radioName would answer with the preference,
        // which may have changed since connecting.
        const QString name = radioName();
        closeRadioLink();
        applyDisconnected(QStringLiteral("Starte Verbindung zu ") + name);
        return;
    }

    const Preferences &prefs = ctx.prefs;
    std::unique_ptr<RadioBackend> backend;
    // Any value other than "rigctld" selects flrig, including an empty or unknown one.
    if (prefs.CAT_Backend == QLatin1String("rigctld")) {
        qInfo() << "rigctld communication started";
        backend = std::make_unique<RigctldBackend>(prefs.CAT_IPv4Adress, prefs.CAT_Port);
    } else {
        qInfo() << "flrig communication started";
        backend = std::make_unique<FlrigBackend>(prefs.CAT_IPv4Adress, prefs.CAT_Port);
    }
    // The link takes over the backend; the local pointer is empty after the move.
    radioLink = new RadioLink(std::move(backend), radioTiming, this);
    // The signals are connected before start, so the first reports of the link cannot be missed.
    connect(radioLink, &RadioLink::stateChanged, this, &RadioPanel::radioStateChanged);
    connect(radioLink, &RadioLink::reading, this, &RadioPanel::showReading);
    connect(radioLink, &RadioLink::notice, this, [this](const QString &text) { w.statusBar->showMessage(text, 10000); });
    // radioStateChanged uses this flag to tell the first Up of a new connection from a recovery.
    // catConnected stays false until that Up arrives.
    catConnecting = true;
    w.statusBar->showMessage(QStringLiteral("Verbinde mit ") + radioName() + QStringLiteral(" …"), 3000);
    radioLink->start();
}

void RadioPanel::radioStateChanged(const RadioLinkState &state)
{
    // A copy, since the Failed branch still needs the name after it has deleted the link.
    const QString name = state.backend;
    const QString upTitle = QStringLiteral("CW Makros (Verbunden mit ") + name + QLatin1Char(')');
    switch (state.kind) {
    case RadioLinkState::Connecting:
        break;
    case RadioLinkState::Up:
        qInfo().noquote() << state.detail;
        // The first Up sets up the window for a connection; a later one only undoes what Down
        // changed.
        if (catConnecting) {
            catConnecting = false;
            w.connectRadio->setText(QStringLiteral("Trenne Verbindung zu ") + name);
            w.connectRadio->setChecked(true);
            w.dock->setWindowTitle(upTitle);
            catConnected = true;
            catLinkDown = false;
            w.frequency->show();
            w.frequencyCaption->show();
        } else {
            // Replaced only if the dock shows no connection, so a title naming the WinKeyer stays.
            if (w.dock->windowTitle() == kNotConnected)
                w.dock->setWindowTitle(upTitle);
            catLinkDown = false;
            showRadioIndicator(QString());
            w.statusBar->showMessage(QStringLiteral("Verbindung zu ") + name + QStringLiteral(" wieder hergestellt"),
                                     5000);
        }
        // Any CW in progress stops, and the radio keys at the speed the window shows.
        stopCw();
        // valueChanged does not fire when a link comes up, so the speed has to be sent by hand;
        // without this the radio would key at its own speed until the box changed.
        speedChanged();
        break;
    case RadioLinkState::Down: {
        // A drop before the first Up belongs to the connection attempt, and the window has nothing
        // to take back yet.
        if (!catConnected)
            break;
        // The title is taken back at the first Down of an outage, and only if it is the radio's
        // own; repeated Down reports and a WinKeyer title leave it alone.
        if (!catLinkDown && w.dock->windowTitle() == upTitle)
            w.dock->setWindowTitle(kNotConnected);
        // catConnected stays true during an outage: the link keeps trying, and a click on the menu
        // still means disconnect. This flag alone holds back tuning and the use of the old
        // frequency.
        catLinkDown = true;
        // The clock time of the next attempt: at 12:00:00 UTC with retryInMs 5000 the indicator
        // names 12:00:05.
        const QString at = Now::utc().addMSecs(state.retryInMs).toString(QStringLiteral("HH:mm:ss"));
        const QString text = QStringLiteral("Verbindung zu ") + name + QStringLiteral(" unterbrochen");
        // The message lasts until the next attempt but at least two seconds: 500 ms gives 2000,
        // 5000 ms gives 5000.
        w.statusBar->showMessage(text, qMax(2000, state.retryInMs));
        showRadioIndicator(name + QStringLiteral(" getrennt, neuer Versuch um ") + at + QStringLiteral(" UTC"));
        break;
    }
    case RadioLinkState::Failed: {
        qWarning().noquote() << name << "connection failed:" << state.detail;
        // The link is closed and the window reset before the message box opens, so the window
        // already shows the disconnected state behind it.
        closeRadioLink();
        applyDisconnected(QString());
        MessageBox::warning(w.dialogParent, QStringLiteral("Verbindung zu ") + name,
                            QStringLiteral("Verbindung zu ") + name + QStringLiteral(" IP ") + ctx.prefs.CAT_IPv4Adress
                                + QLatin1Char(':') + ctx.prefs.CAT_Port
                                + QStringLiteral(" abgebrochen oder nicht möglich. Oder Lesen von Frequenz oder Mode "
                                                 "nicht unterstützt."));
        break;
    }
    }
}

void RadioPanel::showReading(const RigReading &reading)
{
    if (!catConnected)
        return; // a reading that was under way when the link was closed
    const double frequency = reading.first;
    const QString rigMode = reading.second;
    // A failed reading arrives with the text ERROR in place of the mode. It skips the mode
    // translation, clears the stored frequency and counts as out of band, so it cannot overwrite a
    // band's last frequency.
    const bool failed = rigMode == QLatin1String("ERROR");
    const QString mode = failed ? rigMode : CatRules::contestMode(rigMode);
    const ContestDefinition &contest = ctx.contest;
    // The boxes follow the radio; that is not the operator's choice, so nothing goes back to
    // it (which would pull a turning VFO back, or turn USB on 80 m into LSB).
    const QScopedValueRollback<bool> following(followingRadio, true);
    // A mode the contest does not have leaves the box at its last choice, as does one missing from
    // the box.
    if (contest.modes.contains(mode)) {
        const int index = w.mode->findText(mode);
        if (index >= 0)
            w.mode->setCurrentIndex(index);
    }
    w.frequency->setText(CatRules::frequencyLabel(frequency));
    catFrequencyHz = failed ? 0 : frequency; // a contact carries it to the hertz
    // Only a frequency the radio reports becomes its band's last frequency.
    const QString band = failed ? outOfBandText() : ctx.bands.recordFrequency(frequency);
    w.frequency->setStyleSheet(CatRules::frequencyStyle(band, contest.contestname, frequency));
    // The band is looked up twice: first among the contest's bands, then the contest's own
    // spelling in the box. If either search fails, the box keeps its band.
    const int bandIndex = CatRules::bandIndex(contest.bands, band);
    if (bandIndex >= 0) {
        const int boxIndex = w.band->findText(contest.bands.at(bandIndex));
        if (boxIndex >= 0)
            w.band->setCurrentIndex(boxIndex);
    }
}

// --- CW ---

QString RadioPanel::prepareMessage(const QString &entry) const
{
    // The variables are fetched at each call, so a macro is filled with the values of the moment
    // it is sent.
    return CwMessages::prepareMessage(entry, ctx.macroVariables());
}

// Worked out anew at each use instead of being stored, so a changed keyer choice or a closed link
// counts at once. Callers dereference the link named by the answer without testing it, so a route
// may be given only if its connection argument is true.
CwMessages::Keyer RadioPanel::route() const
{
    // A WinKeyer that is still being opened takes requests: they go once it is open.
    return CwMessages::route(radioName(), catConnected && radioLink, ctx.prefs.CW_Keyer_selected,
                             (wkConnected || wkConnecting) && keyerLink);
}

void RadioPanel::sendCw(const QString &text)
{
    const CwMessages::Keyer keyer = route();
    if (keyer == CwMessages::Keyer::None)
        return;
    const CwMessages::MorseText morse = CwMessages::morseText(text);
    // Characters that have no Morse form are reported in the status bar, and the rest of the text
    // is still sent.
    if (!morse.refused.isEmpty()) {
        const QString note = CwMessages::refusedNote(morse.refused);
        qWarning().noquote() << "CW:" << note << "in" << text;
        w.statusBar->showMessage(note, 5000);
    }
    if (keyer == CwMessages::Keyer::Radio)
        radioLink->sendCw(morse.text);
    else
        keyerLink->sendCw(morse.text);
}

void RadioPanel::sendMacroKey(int key)
{
    const QStringList &list = ctx.prefs.CW_Messages_List;
    const int index = CwMessages::entryForKey(w.runOrSnp->currentText(), key);
    // A list with fewer entries than keys is allowed: a key beyond its end sends nothing.
    if (index < 0 || index >= list.size())
        return;
    sendCw(prepareMessage(list.at(index)));
}

void RadioPanel::sendInsertMessage()
{
    const QStringList &list = ctx.prefs.CW_Messages_List;
    // The entry is an index, so the list must be longer than it; a shorter list makes the call a
    // no-op.
    if (list.size() > CwMessages::kInsertEntry)
        sendCw(prepareMessage(list.at(CwMessages::kInsertEntry)));
}

// Stops the keyer the route names now; CW begun on another keyer before the choice changed is not
// reached.
void RadioPanel::stopCw()
{
    switch (route()) {
    case CwMessages::Keyer::Radio:
        radioLink->stopCw();
        break;
    case CwMessages::Keyer::WinKeyer:
        keyerLink->stopCw();
        break;
    case CwMessages::Keyer::None:
        break;
    }
}

// Runs on a change of the speed box and when the radio link comes up. With no route the box just
// holds the speed, and toggleKeyerLink passes it to the keyer link it creates.
void RadioPanel::speedChanged()
{
    const int wpm = w.wpm->value();
    switch (route()) {
    case CwMessages::Keyer::Radio:
        radioLink->setWpm(wpm);
        break;
    case CwMessages::Keyer::WinKeyer:
        // A turned knob has set the keyer's speed already; it is not told its own speed.
        if (!followingKnob)
            keyerLink->setWpm(wpm);
        break;
    case CwMessages::Keyer::None:
        break;
    }
}

// Stepping the box is enough: its valueChanged signal carries the new speed to speedChanged.
void RadioPanel::speedUp() { w.wpm->stepBy(1); }
void RadioPanel::speedDown() { w.wpm->stepBy(-1); }

void RadioPanel::switchRunSnp()
{
    // Anything other than RUN switches to RUN. The change of text then relabels the macro buttons
    // through its signal.
    const bool run = w.runOrSnp->currentText() == QLatin1String("RUN");
    w.runOrSnp->setCurrentText(run ? QStringLiteral("SnP") : QStringLiteral("RUN"));
}

void RadioPanel::updateMacroButtons()
{
    // The entry of F1 in the current mode; the buttons take the entries that follow it in a row.
    // With first at 8, the button at i = 2 shows entry 10 as F3. sendMacroKey asks entryForKey for
    // its own key, so that mapping has to stay consecutive for label and message to match.
    const int first = CwMessages::entryForKey(w.runOrSnp->currentText(), 1);
    const QStringList &list = ctx.prefs.CW_Messages_List;
    const int count = int(w.macroButtons.size());
    for (int i = 0; i < count; ++i) {
        // value returns an empty text beyond the end of the list, so a short list is no error
        // here.
        const QString entry = list.value(first + i);
        w.macroButtons.at(i)->setText(QStringLiteral("F%1 ").arg(i + 1) + CwMessages::caption(entry));
    }
    // A loop of its own, because it stops at the first entry without a stored message, while the
    // captions above must be set on all buttons.
    for (int i = 0; i < count; ++i) {
        const std::optional<QString> message = CwMessages::storedMessage(list.value(first + i));
        if (!message)
            break; // this button and the later ones keep their tool tips
        w.macroButtons.at(i)->setToolTip(QStringLiteral("F%1 ").arg(i + 1) + *message);
    }
}

void RadioPanel::keyboardFieldChanged()
{
    const QString text = w.keyboardField->text();
    // A space ends a word and sends it: typing "CQ" sends nothing yet, and the space after it
    // sends "CQ" and empties the field for the next word.
    if (!text.endsWith(QLatin1Char(' ')))
        return;
    sendCw(text.trimmed());
    w.keyboardField->clear();
}

void RadioPanel::keyerSettingsDialog()
{
    Preferences &prefs = ctx.prefs;
    CW_Keyer_Config dialog(w.dialogParent);
    const WinKeyer::PortSettings stored = WinKeyer::PortSettings::fromStored(prefs.CW_WinKeyer_Settings);
    // Reports whether the text was listed; if not, the box keeps its current choice.
    auto select = [](QComboBox *box, const QString &text) {
        const int i = box->findText(text);
        if (i < 0)
            return false;
        box->setCurrentIndex(i);
        return true;
    };
    bool filled = select(dialog.select_cw_device, prefs.CW_Keyer_selected);
    select(dialog.Combobox_winkeyerport, stored.port); // only when the port is listed
    // select stands before the && so that it runs even after an earlier box failed; in the other
    // order one unlisted value would leave all later boxes unfilled.
    filled = select(dialog.Combobox_winkeyerrate, stored.baudrate) && filled;
    filled = select(dialog.Combobox_winkeyerbytesize, stored.bytesize) && filled;
    filled = select(dialog.Combobox_winkeyerStopBit, stored.stopbits) && filled;
    filled = select(dialog.Combobox_winkeyerparity, stored.parity) && filled;
    filled = select(dialog.Combobox_winkeyerHWflow, stored.flowcontrol) && filled;
    dialog.WinKeyerautoconnect->setChecked(prefs.WinKeyer_AutoEnable == 1);
    if (!filled)
        qInfo() << "Error adding CW Keyer config to dialog";
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The choice of keyer takes effect at once, since route reads it at each use. The port
    // settings below count from the next time the keyer is opened.
    prefs.CW_Keyer_selected = dialog.select_cw_device->currentText();
    WinKeyer::PortSettings chosen;
    chosen.port = dialog.Combobox_winkeyerport->currentText();
    chosen.baudrate = dialog.Combobox_winkeyerrate->currentText();
    chosen.bytesize = dialog.Combobox_winkeyerbytesize->currentText();
    chosen.stopbits = dialog.Combobox_winkeyerStopBit->currentText();
    chosen.parity = dialog.Combobox_winkeyerparity->currentText();
    chosen.flowcontrol = dialog.Combobox_winkeyerHWflow->currentText();
    prefs.CW_WinKeyer_Settings = chosen.toStored();
    prefs.WinKeyer_AutoEnable = dialog.WinKeyerautoconnect->isChecked() ? 1 : 0;
    ZefaSettings::setValue(ctx.settings, SettingsKey::CW_Keyer_selected, prefs.CW_Keyer_selected);
    ZefaSettings::setValue(ctx.settings, SettingsKey::CW_WinKeyer_Settings, prefs.CW_WinKeyer_Settings);
    ZefaSettings::setValue(ctx.settings, SettingsKey::WinKeyer_AutoEnable, prefs.WinKeyer_AutoEnable);
    ctx.settings.sync();
    qInfo().noquote() << "CW_WinKeyer_Settings" << prefs.CW_WinKeyer_Settings.join(QLatin1Char(' '));
}

void RadioPanel::macroDialog()
{
    Preferences &prefs = ctx.prefs;
    CW_Messages_Dialog dialog(w.dialogParent);
    const QList<QLineEdit *> fields = dialog.fields();
    if (prefs.CW_Messages_List.size() < fields.size())
        qInfo() << "Error addind CW messages to dialog";
    // Bounded by both lengths, so a stored list shorter or longer than the dialog is read within
    // its range.
    for (int i = 0; i < fields.size() && i < prefs.CW_Messages_List.size(); ++i)
        fields.at(i)->setText(prefs.CW_Messages_List.at(i));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Empty fields are kept as empty entries, because a message is found by its position in the
    // list; dropping one would shift the later keys.
    QStringList list;
    for (QLineEdit *f : fields)
        list << f->text().trimmed();
    prefs.CW_Messages_List = list;
    ZefaSettings::setValue(ctx.settings, SettingsKey::CW_Messages_List, prefs.CW_Messages_List);
    ZefaSettings::setValue(ctx.settings, SettingsKey::CW_Keyer_selected, prefs.CW_Keyer_selected);
    ctx.settings.sync();
    // The buttons do not watch the preferences, so they are relabelled here.
    updateMacroButtons();
}

// --- the WinKeyer link ---

void RadioPanel::closeKeyerLink()
{
    delete keyerLink; // host close goes out on the link's thread
    keyerLink = nullptr;
    // Both flags go with the link, so route stops offering the WinKeyer. Title and menu entry are
    // left to the caller.
    wkConnected = false;
    wkConnecting = false;
}

// One action for opening and closing: it opens a link if the WinKeyer is chosen and none is
// active, closes an active one, and otherwise just unticks the menu entry.
void RadioPanel::toggleKeyerLink()
{
    qInfo() << "Starting communication to WinKeyer";
    if (ctx.prefs.CW_Keyer_selected == QLatin1String("WinKeyer") && !wkConnected && !wkConnecting) {
        const WinKeyer::PortSettings s = WinKeyer::PortSettings::fromStored(ctx.prefs.CW_WinKeyer_Settings);
        keyerLink = new KeyerLink(s, w.wpm->value(), this, keyerHostOpenPauseMs);
        connect(keyerLink, &KeyerLink::opened, this, &RadioPanel::keyerOpened);
        connect(keyerLink, &KeyerLink::lost, this, &RadioPanel::keyerLost);
        connect(keyerLink, &KeyerLink::knob, this, [this](int speed) {
            // setValue emits valueChanged before it returns, so speedChanged runs while the flag
            // is set and does not echo the speed to the keyer. The rollback restores the flag when
            // the handler ends.
            const QScopedValueRollback<bool> following(followingKnob, true);
            w.wpm->setValue(speed);
        });
        connect(keyerLink, &KeyerLink::notice, this, [this](const QString &text) { w.statusBar->showMessage(text, 5000); });
        // Set before open so that CW and speed changes made during opening are already routed to
        // the link.
        wkConnecting = true;
        w.statusBar->showMessage(QStringLiteral("Verbinde mit WinKeyer auf ") + s.port + QStringLiteral(" …"), 3000);
        keyerLink->open();
        return;
    }
    // Does not ask which keyer is chosen, so a link can still be closed after the choice has moved
    // to another keyer.
    if (wkConnected || wkConnecting) {
        qInfo() << "WinKeyer is active- stopping it";
        closeKeyerLink();
        qInfo() << "Winkeyer connection closed gracefully";
        w.connectKeyer->setChecked(false);
        w.connectKeyer->setText(QStringLiteral("Gewählten Keyer verbinden"));
        w.dock->setWindowTitle(kNotConnected);
        return;
    }
    // No WinKeyer is chosen and none is open: the click's tick is taken back, as there is no
    // connection to show.
    w.connectKeyer->setChecked(false);
}

void RadioPanel::keyerOpened(bool ok, const QStringList &log, bool noAnswer)
{
    for (const QString &line : log)
        qInfo().noquote() << line;
    if (ok) {
        wkConnecting = false;
        wkConnected = true;
        w.dock->setWindowTitle(QStringLiteral("CW Makros (Verbunden mit WinKeyer)"));
        w.connectKeyer->setChecked(true);
        w.connectKeyer->setText(QStringLiteral("WinKeyer trennen"));
        return;
    }
    const QString port = WinKeyer::PortSettings::fromStored(ctx.prefs.CW_WinKeyer_Settings).port;
    // The last log line is taken as the reason; with an empty log the index is -1 and value
    // returns an empty text.
    qWarning().noquote() << log.value(log.size() - 1);
    // Closed before the message box, so by the time the operator reads it both flags are clear and
    // another click on the menu starts a new attempt.
    closeKeyerLink();
    w.dock->setWindowTitle(kNotConnected);
    w.connectKeyer->setChecked(false);
    qInfo() << "Winkeyer connection disruped";
    // Silence on the port and a failure to open it get different advice: check the port choice and
    // the power, or the port settings and access rights.
    if (noAnswer)
        MessageBox::warning(w.dialogParent, QStringLiteral("Verbindung zu Winkeyer"),
                            QStringLiteral("Verbindung fehlgeschlagen: kein WinKeyer an ") + port
                                + QStringLiteral(" (keine WinKeyer-Antwort auf Host Open innerhalb 1 s). Überprüfe, "
                                                 "ob der richtige Anschluss gewählt ist und der WinKeyer "
                                                 "eingeschaltet ist."));
    else
        MessageBox::warning(w.dialogParent, QStringLiteral("Verbindung zu Winkeyer"),
                            QStringLiteral("Verbindung zu Winkeyer auf Anschluss ") + port
                                + QStringLiteral(" fehlgeschlagen. Überprüfe Porteinstellungen und Zugriffsrechte. "
                                                 "Möglicherweise nutzt eine andere Software bereits diese Verbindung?"));
}

void RadioPanel::keyerLost(const QString &error)
{
    qWarning().noquote() << "WinKeyer update thread lost connection" << error;
    w.statusBar->showMessage(QStringLiteral("Verbindung zu WinKeyer verloren"), 10000);
    // A link that is open or opening has one of its flags set, so the toggle takes its closing
    // branch. Clearing the flags before this call would make it open a new link instead.
    toggleKeyerLink(); // disconnects
}
