#pragma once
// Shared pieces of the libFuzzer targets: a quiet Qt message handler (warnings about bad
// input are expected by the thousand and would only slow the run), a scratch folder for the
// readers that take a path, and a check that aborts with a message, so that libFuzzer keeps
// the input that broke a promise.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(msg));
        std::abort();
    }
}

inline void quiet() { qInstallMessageHandler(quietHandler); }

// A folder that lives as long as the process.
inline const QString &scratch()
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    static const QString path = dir.path() + QLatin1Char('/');
    return path;
}

inline void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

[[noreturn]] inline void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace Fuzz

#define FUZZ_CHECK(cond, detail)                \
    do {                                        \
        if (!(cond))                            \
            Fuzz::fail(#cond, (detail));        \
    } while (0)
