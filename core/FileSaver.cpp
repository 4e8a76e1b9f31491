#include "core/FileSaver.h"

#include <QDebug>
#include <QSaveFile>

namespace FileSaver {

Result writeAtomically(const QString &path, const QByteArray &content)
{
    Result r;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = file.errorString();
    } else if (file.write(content) != content.size()) {
        r.error = file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        r.error = file.errorString();
    } else {
        r.ok = true;
    }
    if (!r.ok)
        qCritical().noquote() << "Writing" << path << "failed:" << r.error;
    return r;
}

} // namespace FileSaver
