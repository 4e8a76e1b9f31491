/*
 * Moves the station configuration into the form's widgets, checks entries as they are typed and
 * collects the result. fill() loads most fields in guarded steps, so one bad value does not stop
 * the rest. Setting widgets also fires the slots connected in the constructor, which makes the
 * order of the sections matter. values() reads the widgets back into a plain struct and relies on
 * m_ownExchangeFree, set by fill(), to pick the exchange field. Nothing is written to the
 * configuration here.
 */
#include "Dialog_StationSettings.h"
#include "core/CallSign.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"

#include "contest/ContestDefinition.h"
#include "contest/UtilParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <stdexcept>

namespace {
// The text under `key`; throws with a readable message when it is missing or not a text.
QString textOf(const ordered_json &config, ConfigKey key)
{
    return JsonText::text(config, StationConfig::keyName(key));
}
} // namespace

Dialog_StationSettings::Dialog_StationSettings(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // Shown only for a contest with a free own exchange, and for newcomers.
    LineEdit_MyExchange->hide();
    Label_NewcomerLicencedate->hide();
    Newcomer_LicenceDate->hide();

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(LineEdit_stationcallsign, &QLineEdit::textChanged, this, &Dialog_StationSettings::Validate_Stationcallsign);
    connect(LineEdit_QTHlocator, &QLineEdit::textChanged, this, &Dialog_StationSettings::Validate_QTHlocator);
    connect(Newcomer_LicenceDate, &QDateEdit::dateChanged, this, &Dialog_StationSettings::Validate_Newcomer_LicenceDate);
    connect(ComboBox_ContestCategory, &QComboBox::currentTextChanged, this,
            &Dialog_StationSettings::ComboBox_ContestCategory_Changed);
    connect(operator_add, &QPushButton::clicked, this, &Dialog_StationSettings::operator_addtolist);
    connect(operator_del, &QPushButton::clicked, this, &Dialog_StationSettings::operator_delfromlist);
}

QPushButton *Dialog_StationSettings::okButton() const
{
    return buttonBox->button(QDialogButtonBox::Ok);
}

void Dialog_StationSettings::fill(const ordered_json &config, const StationDialogContest &contest,
                                  const QStringList &activeOperators)
{
    // Runs one part of the filling and logs what it throws, so a missing key costs only that part.
    auto step = [](const char *what, const std::function<void()> &f) {
        try {
            f();
        } catch (const std::exception &e) {
            qInfo().noquote() << "StationSettingsDialog:" << what << "-" << e.what();
        }
    };
    // An index of -1, meaning no match, becomes an exception, so this belongs inside a step(). The
    // box then keeps the entry it had after being refilled.
    auto select = [](QComboBox *box, int index, const QString &value) {
        if (index < 0)
            throw std::runtime_error("no entry for '" + value.toStdString() + "'");
        box->setCurrentIndex(index);
    };

    // 1. call sign, locator, caption of the own exchange
    LineEdit_stationcallsign->setText(StationConfig::text(config, ConfigKey::Stationcall));
    step("QTH", [&] { LineEdit_QTHlocator->setText(textOf(config, ConfigKey::QTH)); });
    label_myexchange->setText(contest.execname);

    // 2. own exchange
    m_ownExchangeFree = ContestRules::ownExchangeFree(contest.contestname);
    // The flag is kept for values(), which must read the same widget that is shown here.
    if (m_ownExchangeFree) {
        ComboBox_ExchangeList->hide();
        LineEdit_MyExchange->show();
        step("Mydistrict", [&] { LineEdit_MyExchange->setText(textOf(config, ConfigKey::Mydistrict)); });
    } else {
        LineEdit_MyExchange->hide();
        ComboBox_ExchangeList->show();
        ComboBox_ExchangeList->clear();
        ComboBox_ExchangeList->addItems(contest.exchangeEntries);
        // The configuration holds the bare code while the box shows "CODE-name", so findText()
        // would not match; the code is mapped to a row first.
        step("Mydistrict", [&] {
            const QString code = textOf(config, ConfigKey::Mydistrict);
            select(ComboBox_ExchangeList, StationConfig::entryIndexForCode(contest.exchangeEntries, code), code);
        });
    }

    // 3. licence date
    step("Licencedate", [&] {
        // Loaded before the category, because selecting Newcomer below validates the date at once.
        // A text that gives no valid date leaves the field unchanged.
        const QString t = textOf(config, ConfigKey::Licencedate);
        const QDate d = StationConfig::dateFromText(t);
        if (!d.isValid())
            throw std::runtime_error("not a date: " + t.toStdString());
        Newcomer_LicenceDate->setDate(d);
    });

    // 4.-5. category and power
    ComboBox_ContestCategory->clear();
    // Refilling emits currentTextChanged, so ComboBox_ContestCategory_Changed() can already run
    // for the first entry before the configured category is selected.
    ComboBox_ContestCategory->addItems(contest.contestmodes);
    step("Category", [&] {
        const QString c = textOf(config, ConfigKey::Category);
        select(ComboBox_ContestCategory, ComboBox_ContestCategory->findText(c), c);
    });
    ComboBox_ContestPower->clear();
    ComboBox_ContestPower->addItems(contest.powercategories);
    step("Power", [&] {
        const QString p = textOf(config, ConfigKey::Power);
        select(ComboBox_ContestPower, ComboBox_ContestPower->findText(p), p);
    });

    // 6.-7. operators
    operator_list->clear();
    // The list was cleared outside the step, so a missing key leaves it empty instead of showing
    // the operators of an earlier fill.
    step("Operatorlist", [&] {
        operator_list->addItems(JsonText::textList(config, StationConfig::keyName(ConfigKey::Operatorlist)));
    });
    // Kept for operator_delfromlist(), which refuses to remove these calls.
    active_operators = activeOperators;

    // 8.-9. check boxes and description
    step("OffgridTrue",
         [&] { checkBox_Offgrid->setChecked(textOf(config, ConfigKey::OffgridTrue) == QLatin1String("True")); });
    // As with the box above, only the exact text "True" ticks it; "true" or "1" unticks it.
    step("ChecklogTrue",
         [&] { checkBox_Checklog->setChecked(textOf(config, ConfigKey::ChecklogTrue) == QLatin1String("True")); });
    step("Stationdescription",
         [&] { textEdit_Stationdescription->setPlainText(textOf(config, ConfigKey::Stationdescription)); });

    // 10. gender
    const QStringList genders = StationConfig::codeEntries(::genders());
    ComboBox_Gender->clear();
    // The same list fills the box and maps the code, so the index found fits the row.
    ComboBox_Gender->addItems(genders);
    step("Gender", [&] {
        const QString g = textOf(config, ConfigKey::Gender);
        select(ComboBox_Gender, StationConfig::entryIndexForCode(genders, g), g);
    });

    // 11. contact data; a missing key ends the step
    try {
        // The order counts, since all four share one try block: if Email is missing, Name and
        // Adresse are already set and Phone is not read. An empty text is skipped, so the field
        // keeps what it showed.
        const std::pair<ConfigKey, QLineEdit *> fields[] = {{ConfigKey::Name, LineEdit_username},
                                                            {ConfigKey::Adresse, LineEdit_useradress},
                                                            {ConfigKey::Email, LineEdit_useremail},
                                                            {ConfigKey::Phone, LineEdit_userphone}};
        for (const auto &f : fields) {
            const QString t = textOf(config, f.first);
            if (!t.isEmpty())
                f.second->setText(t);
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "StationSettingsDialog Warning" << e.what();
    }
}

StationConfig::DialogValues Dialog_StationSettings::values() const
{
    StationConfig::DialogValues v;
    v.ownExchangeFree = m_ownExchangeFree;
    // The hidden widget may hold an old entry, so the flag decides. From the list comes the whole
    // row, "CODE-name", not the bare code; genderEntry below is likewise the row as shown.
    v.myExchange = m_ownExchangeFree ? LineEdit_MyExchange->text() : ComboBox_ExchangeList->currentText();
    v.stationcall = LineEdit_stationcallsign->text();
    v.locator = LineEdit_QTHlocator->text();
    v.power = ComboBox_ContestPower->currentText();
    v.genderEntry = ComboBox_Gender->currentText();
    v.category = ComboBox_ContestCategory->currentText();
    v.licenceDate = Newcomer_LicenceDate->date();
    v.stationDescription = textEdit_Stationdescription->toPlainText();
    v.offgrid = checkBox_Offgrid->isChecked();
    v.checklog = checkBox_Checklog->isChecked();
    for (int i = 0; i < operator_list->count(); ++i)
        v.operators.append(operator_list->item(i)->text());
    v.name = LineEdit_username->text();
    v.address = LineEdit_useradress->text();
    v.email = LineEdit_useremail->text();
    v.phone = LineEdit_userphone->text();
    return v;
}

void Dialog_StationSettings::Validate_Stationcallsign()
{
    const QString text = LineEdit_stationcallsign->text();
    // A whole call typed over the "OE" the field starts with is taken as typed.
    const CallSign::Typed typed =
        CallSign::withoutDoubledPrefill(StationConfig::callsignTyped(text), LineEdit_stationcallsign->cursorPosition());
    // setText() emits textChanged and so enters this slot again; the comparison ends that
    // recursion once the text needs no more change. It also leaves the cursor alone when nothing
    // was altered.
    if (typed.text != text) {
        LineEdit_stationcallsign->setText(typed.text);
        // setText() puts the cursor at the end, which would throw off someone typing in the middle
        // of the call.
        LineEdit_stationcallsign->setCursorPosition(typed.cursor);
    }
    const bool valid = StationConfig::isCallsignValid(typed.text);
    LineEdit_stationcallsign->setStyleSheet(valid ? QString() : orangeLineEdit());
    okButton()->setEnabled(valid);
}

void Dialog_StationSettings::Validate_QTHlocator()
{
    // An invalid locator only turns the field orange; unlike the call sign check, this one does
    // not touch the OK button.
    const bool valid = StationConfig::isLocatorValid(LineEdit_QTHlocator->text());
    LineEdit_QTHlocator->setStyleSheet(valid ? QString() : orangeLineEdit());
}

void Dialog_StationSettings::Validate_Newcomer_LicenceDate()
{
    const bool valid = StationConfig::isLicenceDateValid(Newcomer_LicenceDate->date(), Now::localDate());
    Newcomer_LicenceDate->setStyleSheet(valid ? QString() : orangeDateEdit());
    okButton()->setEnabled(valid);
}

void Dialog_StationSettings::ComboBox_ContestCategory_Changed()
{
    if (ComboBox_ContestCategory->currentText() == QLatin1String("Newcomer")) {
        Label_NewcomerLicencedate->show();
        Newcomer_LicenceDate->show();
        // Called directly because showing the field changes no date, so dateChanged would not come
        // for a date already in place.
        Validate_Newcomer_LicenceDate();
    } else {
        Label_NewcomerLicencedate->hide();
        Newcomer_LicenceDate->hide();
        okButton()->setEnabled(true);
    }
}

void Dialog_StationSettings::operator_addtolist()
{
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Neuen Operator hinzufügen"),
                                                 QStringLiteral("Rufzeichen eingeben: "), QLineEdit::Normal, QString(), &ok);
    // Cancel ends here; an empty answer that was confirmed goes on to operatorToAdd().
    if (!ok)
        return;
    QStringList listed;
    for (int i = 0; i < operator_list->count(); ++i)
        listed.append(operator_list->item(i)->text());
    // The check gets the calls already listed along with the answer; an empty result means nothing
    // is added.
    const QString call = StationConfig::operatorToAdd(listed, answer);
    if (!call.isEmpty())
        operator_list->addItem(call);
}

void Dialog_StationSettings::operator_delfromlist()
{
    // selectedItems() returns a list of its own, so taking rows out of the widget does not disturb
    // the loop.
    for (QListWidgetItem *item : operator_list->selectedItems()) {
        const QString call = item->text();
        if (!active_operators.contains(call)) {
            // takeItem() hands ownership to the caller, so without the delete the item would leak.
            delete operator_list->takeItem(operator_list->row(item));
        } else {
            // The loop goes on after the message, so other selected operators without contacts are
            // still removed.
            MessageBox::information(this, QStringLiteral("Operator löschen nicht möglich"),
                                     QStringLiteral("Operator %1 hat bereits QSO gelogged. Löschen nicht möglich!").arg(call),
                                     QMessageBox::Ok);
        }
    }
}
