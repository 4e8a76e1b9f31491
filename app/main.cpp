// Program entry: the log, the Qt application, the main window, the event loop.
#include "BrisolvaneZEFA.h"

#include "core/InstallLayout.h"
#include "core/Logging.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <exception>

static QString executableFolder(const char *argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.symLinkTarget()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(ZefaSettings::organisation());
    QCoreApplication::setApplicationName(ZefaSettings::application());

    // 1.-2. Work in the program's folder, then open the log there; an installed program and
    // one in its build tree keep their log in the user's data folder.
    const QString programFolder = executableFolder(argc > 0 ? argv[0] : "");
    QDir::setCurrent(programFolder);
    const bool toUserFolder = InstallLayout::userFolderReason(programFolder, programFolder,
                                                              BrisolvaneZEFA::buildProgramFolder())
                              != InstallLayout::UserFolderReason::None;
    const QString logFile = ZefaLog::install(toUserFolder ? InstallLayout::userDataFolder() : QDir::currentPath());
    qInfo().noquote() << "Starting BrisolvaneZEFA Version: " + BrisolvaneZEFA::version();
    qInfo().noquote() << "Qt: " + QString::fromLatin1(qVersion());
    if (logFile.isEmpty())
        qWarning() << "No daily log file could be opened";
    else
        qInfo().noquote() << "Daily log file: " + logFile;

    try {
        // 3. The application with the German standard buttons where the system is German.
        QApplication app(argc, argv);
        QTranslator qtbase;
        if (qtbase.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            app.installTranslator(&qtbase);

        // 4. The main window and the event loop.
        BrisolvaneZEFA window;
        window.show();
        return app.exec();
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Brisolvane Crashed: ") + QString::fromLocal8Bit(e.what());
        std::printf("%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
        ZEFA_CRITICAL().noquote() << text;
    } catch (...) {
        const QString text = QStringLiteral("Brisolvane Crashed: unknown error");
        std::printf("%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
        ZEFA_CRITICAL().noquote() << text;
    }
    // A crash is a failure, not a normal end.
    return 1;
}
