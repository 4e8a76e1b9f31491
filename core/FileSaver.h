#pragma once
// The one way this program replaces a file: write a temporary beside it, flush it to
// disk and rename it over the old one. A crash or a full disk mid-write leaves the
// previous complete file.
#include <QByteArray>
#include <QString>

namespace FileSaver {
struct Result {
    bool ok = false;
    QString error; // a readable reason when !ok
};

Result writeAtomically(const QString &path, const QByteArray &content);
} // namespace FileSaver
