#pragma once
// The ADIF writer (ADIF 3.0.6, ".adi" text form).
#include "core/JsonText.h"
#include "logfile/QSOrecord.h"

#include <QString>
#include <QStringList>

class Loggenerator
{
public:
    // The station configuration keys an ADIF file cannot be built without.
    static QStringList missingKeys(const ordered_json &configdict);

    // The header lines and one line per record, in the store's order. Keys missing from
    // the configuration give empty values; check `missingKeys` first. A record whose call is
    // not one field (QsoText::exportCall) is left out and named in `skipped`.
    static QStringList exportadif(const ordered_json &configdict, const QSOStore &QSOdict,
                                  QStringList *skipped = nullptr);

    // "<TAG:length>value" with the value as one line (QsoText::singleLine) and its length
    // counted in characters (code points).
    static QString field(const QString &tag, const QString &value);
};
