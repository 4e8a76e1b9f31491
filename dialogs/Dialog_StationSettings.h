#pragma once
// The station settings dialog: call sign, locator, operators, contact data, own exchange,
// category, power, gender and station description.
#include "core/JsonText.h"
#include "core/StationConfig.h"
#include "ui_Dialog_StationSettings.h"

#include <QDialog>
#include <QStringList>

// What the dialog shows of the contest besides the configuration.
struct StationDialogContest {
    QString contestname;
    QString execname;
    QStringList contestmodes;
    QStringList powercategories;
    QStringList exchangeEntries; // "CODE-name", in exchange list order
};

// The widgets come from the form Dialog_StationSettings.ui and are members under their
// object names.
class Dialog_StationSettings : public QDialog, public Ui::Dialog_StationSettings
{
    Q_OBJECT
public:
    explicit Dialog_StationSettings(QWidget *parent = nullptr);

    // Fills every field from the configuration; a missing or unusable value is logged and
    // leaves its field as it is.
    void fill(const ordered_json &configdict, const StationDialogContest &contest, const QStringList &activeOperators);
    StationConfig::DialogValues values() const;
    QPushButton *okButton() const;

    void Validate_Stationcallsign();
    void Validate_QTHlocator();
    void Validate_Newcomer_LicenceDate();
    void ComboBox_ContestCategory_Changed();
    void operator_addtolist();
    void operator_delfromlist();

    // Operator call signs that occur in logged contacts; they cannot be removed.
    QStringList active_operators;

    static QString windowTitleText() { return QStringLiteral("BrisolvaneZEFA - Einstellungen"); }
    static QString orangeLineEdit() { return QStringLiteral("QLineEdit{background : orange;}"); }
    static QString orangeDateEdit() { return QStringLiteral("QDateEdit{background : orange;}"); }

private:
    bool m_ownExchangeFree = false;
};
