#pragma once
// The log server's HTML pages. Everything that comes from an upload or a request is escaped.
#include "server/Store.h"

#include <QString>
#include <QVector>

namespace Pages {
// `text` safe inside HTML text and quoted attributes.
QString escape(const QString &text);

// The reply to a stored upload; holds the digest right after the marker md5"> that the
// logger looks for.
QString stored(const UploadRow &row);
// The reply to an upload that was not stored or was refused (no digest in it).
QString refused(const QString &title, const QString &reason);
// The list of contest logs received.
QString show(const QVector<UploadRow> &rows);
// The receipt of one upload: its state, the warnings with their line numbers, the history of
// its call.
QString receipt(const UploadRow &row, const QVector<UploadRow> &history);
} // namespace Pages
