#pragma once
// The one way this program replaces a file: write a temporary beside it, flush it to
// disk and rename it over the old one. A crash or a full disk mid-write leaves the
// previous complete file.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

namespace FileSaver {
struct Result {
    bool ok = false;
    QString error; // a readable reason when !ok
};

Result writeAtomically(const QString &path, const QByteArray &content);

struct Job {
    QString path;
    QByteArray content;
};

// Writes every file as writeAtomically does, each on its own thread, while `meanwhile` runs
// on the calling thread; returns when every file is on disk or has failed. The results are
// in the order of `jobs`.
QVector<Result> writeAllAtomically(const QVector<Job> &jobs, const std::function<void()> &meanwhile = {});
} // namespace FileSaver
