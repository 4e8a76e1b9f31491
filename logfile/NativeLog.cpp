#include "logfile/NativeLog.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>

namespace NativeLog {

ordered_json contactsToJson(const QSOStore &store)
{
    ordered_json contacts = ordered_json::object();
    for (const QSOrecord &r : store.records()) {
        ordered_json fields = ordered_json::array();
        for (const QString &f : r)
            fields.push_back(f.toStdString());
        contacts[r.value(QsoField::Id).toStdString()] = std::move(fields);
    }
    return contacts;
}

QByteArray serializeLogFile(const ordered_json &config, const QSOStore &store)
{
    ordered_json file = ordered_json::array();
    file.push_back(config.is_object() ? config : ordered_json::object());
    file.push_back(contactsToJson(store));
    return JsonText::dump(file);
}

QByteArray serializeAutosave(const QSOStore &store)
{
    return JsonText::dump(contactsToJson(store));
}

static bool contactsFromJson(const ordered_json &obj, QSOStore &out, QString *error)
{
    if (!obj.is_object()) {
        *error = QStringLiteral("Die QSO-Liste ist kein JSON-Objekt.");
        return false;
    }
    QSOStore store;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString id = QString::fromStdString(it.key());
        const ordered_json &rec = it.value();
        if (!rec.is_array() || rec.size() != QsoField::Count) {
            *error = QStringLiteral("QSO %1 hat nicht genau 12 Felder.").arg(id);
            return false;
        }
        QSOrecord r;
        for (const auto &f : rec) {
            if (!f.is_string()) {
                *error = QStringLiteral("QSO %1 enthält ein Feld, das kein Text ist.").arg(id);
                return false;
            }
            r.append(QString::fromStdString(f.get<std::string>()));
        }
        store.insert(id, r);
    }
    out = store;
    return true;
}

static bool parseJson(const QByteArray &bytes, ordered_json &out, QString *error)
{
    if (bytes.trimmed().isEmpty()) {
        *error = QStringLiteral("Die Datei ist leer.");
        return false;
    }
    try {
        out = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
        return true;
    } catch (const std::exception &e) {
        *error = QStringLiteral("Die Datei ist kein gültiges JSON (%1).").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool parseLogFile(const QByteArray &bytes, LogFileContent &out, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    ordered_json j;
    if (!parseJson(bytes, j, error))
        return false;
    if (!j.is_array() || j.size() != 2) {
        *error = QStringLiteral("Die Datei ist kein ZEFA-Log (erwartet: Liste aus Konfiguration und QSO).");
        return false;
    }
    if (!j[0].is_object()) {
        *error = QStringLiteral("Die Stationskonfiguration im Log ist kein JSON-Objekt.");
        return false;
    }
    LogFileContent content;
    content.config = j[0];
    if (!contactsFromJson(j[1], content.qsos, error))
        return false;
    out = std::move(content);
    return true;
}

bool parseAutosave(const QByteArray &bytes, QSOStore &out, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    ordered_json j;
    if (!parseJson(bytes, j, error))
        return false;
    return contactsFromJson(j, out, error);
}

static bool readAll(const QString &path, QByteArray &bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    bytes = f.readAll();
    return true;
}

bool readLogFile(const QString &path, LogFileContent &out, QString *error)
{
    QByteArray bytes;
    return readAll(path, bytes, error) && parseLogFile(bytes, out, error);
}

bool readAutosave(const QString &path, QSOStore &out, QString *error)
{
    QByteArray bytes;
    return readAll(path, bytes, error) && parseAutosave(bytes, out, error);
}

FileSaver::Result writeLogFile(const QString &path, const ordered_json &config, const QSOStore &store)
{
    return FileSaver::writeAtomically(path, serializeLogFile(config, store));
}

FileSaver::Result writeAutosave(const QString &workingFolder, const QSOStore &store)
{
    return FileSaver::writeAtomically(workingFolder + autosaveFileName(), serializeAutosave(store));
}

QString autosaveCopyName(const QDateTime &utc, const QString &contestfilename)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QLatin1Char('-')
           + contestfilename.section(QLatin1Char('.'), 0, 0) + QStringLiteral("-autosave.ZEFA");
}

QString withZefaExtension(const QString &path)
{
    return path.endsWith(QLatin1String(".ZEFA")) ? path : path + QStringLiteral(".ZEFA");
}

bool daysSinceContest(const QString &contestdate, const QDateTime &nowLocal, qint64 *days)
{
    const QDate d = QDate::fromString(contestdate, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    const qint64 secs = QDateTime(d, QTime(0, 0), nowLocal.timeSpec()).secsTo(nowLocal);
    *days = qint64(std::floor(double(secs) / 86400.0));
    return true;
}

int mergeContacts(QSOStore &current, const QSOStore &incoming)
{
    QSet<QString> before;
    for (const QSOrecord &r : current.records())
        before.insert(r.join(QChar(0x1f)));
    qint64 next = current.nextId().toLongLong();
    int added = 0;
    for (QSOrecord r : incoming.records()) {
        if (before.contains(r.join(QChar(0x1f))))
            continue;
        const QString id = QString::number(next++);
        r[QsoField::Id] = id;
        current.insert(id, r);
        ++added;
    }
    return added;
}

} // namespace NativeLog
