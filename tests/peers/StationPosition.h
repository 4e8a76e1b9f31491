#pragma once
// One operating position of a station network, made by a test: a working folder, a log store
// and a network node of its own, and the operator's changes made to its log.
#include "core/Now.h"
#include "net/StationNetLink.h"

#include <QDebug>
#include <QTemporaryDir>
#include <algorithm>

struct StationPosition {
    explicit StationPosition(const QString &name, const QString &folder = QString()) : name(name)
    {
        this->folder = folder.isEmpty() ? dir.path() + "/" : folder;
    }
    bool start(const QString &url, const StationNet::Scope &scope,
               const StationNet::LinkSettings &credentials = StationNet::LinkSettings())
    {
        QString error;
        const bool ok = node.start(url, credentials, scope, name, folder, nullptr, &error);
        if (!ok)
            qWarning() << error;
        return ok;
    }
    // A contact logged here at `time` (empty: the program's clock at that moment), with
    // `exchange` and `op`; gives its id.
    QString log(const QString &call)
    {
        const QString at = time.isEmpty() ? Now::utc().toString("yyyy-MM-dd HHmmss") : time;
        QSOrecord r{node.nextId(), at, call, "80", "SSB", "59", "59", exchange, "", op, "", ""};
        store.insert(r.at(0), r);
        node.added(r);
        return r.at(0);
    }
    void edit(const QString &id, const QString &call)
    {
        QSOrecord r = store.value(id);
        r[QsoField::Callsign] = call;
        store.insert(id, r);
        node.edited(r);
    }
    void remove(const QString &id)
    {
        store.remove(id);
        node.deleted(id);
    }
    // The log as a sorted list of records, for comparing positions.
    QStringList log() const
    {
        QStringList out;
        for (const QSOrecord &r : store.records())
            out << r.join('|');
        std::sort(out.begin(), out.end());
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    QString name;
    QString time = QStringLiteral("2024-05-01 071530");
    QString exchange = QStringLiteral("W");
    QString op = QStringLiteral("OE1OP");
    QsoLog store;
    StationNet::Node node{store};
};
