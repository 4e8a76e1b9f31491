#pragma once
// Keeps a table beside a store up to date: an appended record is added to it, any other change
// of the store builds it anew (`clear`, then `add` for every record in order). `revision` and
// `valid` are the table's own record of the store it follows.
#include "logfile/QSOrecord.h"

template <typename Clear, typename Add>
void followStore(const QSOStore &log, quint64 &revision, bool &valid, Clear clear, Add add)
{
    if (valid && revision == log.revision())
        return;
    if (valid && log.appendedTo() == revision && !log.isEmpty()) {
        add(log.last(), log.size() - 1);
    } else {
        clear();
        const QVector<QSOrecord> &records = log.records();
        for (int i = 0; i < records.size(); ++i)
            add(records.at(i), i);
    }
    revision = log.revision();
    valid = true;
}
