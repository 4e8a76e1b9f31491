// Program updates: the version check at start and the update itself.
#include "BrisolvaneZEFA.h"
#include "core/InstallLayout.h"
#include "dialogs/MessageBox.h"
#include "logfile/ContestLog.h"
#include "net/GitUpdate.h"
#include "net/LogUploader.h"
#include "net/Transfers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QUrl>

namespace {
constexpr int gitTimeoutMs = 60000;

#if defined(Q_OS_WIN)
// An installed program has the installer's update program beside its own folder.
QString updateProgram(const QString &programFolder)
{
    return QDir(programFolder).absoluteFilePath(QStringLiteral("../Update.exe"));
}
#endif
} // namespace

void BrisolvaneZEFA::UI_Helper_ApplicationUpdateCheck()
{
    Utils_Check_LinuxWindowComposer();
    auto hide = [this] {
        ui->action_MenuAutoupdate->setVisible(false);
        ui->menuUPDATE_VERFUEGBAR->setTitle(QString());
        ui->menuUPDATE_VERFUEGBAR->menuAction()->setVisible(false);
    };
    hide(); // until the published version is known

    // The answer comes by signal: the GUI thread does not wait for it.
    VersionCheck *check = transfers->checkVersion(servers.versionSourceURL);
    connect(check, &VersionCheck::signal, this, [this, hide](const VersionSource::Published &found) {
        const QString &published = found.version;
        if (published.isEmpty()) {
            qInfo() << "No internet connection to check for new versions";
            hide();
            return;
        }
        publishedVersion = published;
        publishedDownloadURL = found.downloadURL;
        qInfo().noquote() << QStringLiteral("Published version: %1, running version: %2").arg(published, version());
        if (published == version()) {
            hide();
            return;
        }
        ui->action_MenuAutoupdate->setVisible(true);
        ui->menuUPDATE_VERFUEGBAR->setTitle(QStringLiteral("UPDATE VERFÜGBAR ! ! !"));
        ui->menuUPDATE_VERFUEGBAR->menuAction()->setVisible(true);
        qInfo() << "Autoupdate message for user";
#if defined(Q_OS_WIN)
        if (QFileInfo::exists(updateProgram(programFolder)))
            UI_Helper_ApplicationUpdate();
#endif
    });
    check->start();
}

void BrisolvaneZEFA::UI_Helper_ApplicationUpdate()
{
    const QString platform = ContestLog::platformId();
    qInfo().noquote() << "Autoupdate for platform: " + platform + " started";
    auto failed = [this, platform](const QString &error) {
        qInfo().noquote() << "Autoupdate for platform: " + platform + " failed";
        MessageBox::information(this, QStringLiteral("AutoUpdate fehlgeschlagen"),
                                QStringLiteral("System ") + platform
                                    + QStringLiteral(" konnte nicht automatisch aktualisiert werden. Fehler: ") + error
                                    + QStringLiteral(" \nBitte auf ") + servers.repositoryURL
                                    + QStringLiteral(" oder KELMO Seite neue Version downloaden"));
    };
#if defined(Q_OS_WIN)
    if (publishedVersion.isEmpty()) {
        failed(QStringLiteral("Keine veröffentlichte Version bekannt"));
        return;
    }
    if (publishedVersion == version())
        return;
    const QString head = QStringLiteral("Du hast Version: ") + version() + QStringLiteral(" \nNeue verfügbare Version: ")
                         + publishedVersion + QStringLiteral(" für Windows gefunden. \n");
    if (QFileInfo::exists(updateProgram(programFolder))) {
        if (MessageBox::question(this, QStringLiteral("Update BrisolvaneZEFA"),
                                 head + QStringLiteral("Aktuellen Stand speichern und Updateprogramm starten?"),
                                 QMessageBox::Yes | QMessageBox::Cancel)
            != QMessageBox::Yes)
            return;
        autosavenow();
        QDesktopServices::openUrl(QUrl::fromLocalFile(updateProgram(programFolder)));
    } else if (MessageBox::question(this, QStringLiteral("Update BrisolvaneZEFA"),
                                    head + QStringLiteral(" Du verwendest keine installierte Version. Jetzt die ")
                                        + QUrl(servers.contestInfoURL).host()
                                        + QStringLiteral(" Webseite für Download öffnen?"),
                                    QMessageBox::Yes | QMessageBox::Cancel)
               == QMessageBox::Yes) {
        menu_open_kelmo_contestinfo();
    }
#else
    // Only a program folder that is a git working copy of its own updates itself; every
    // other program (an installed package, a build) is told where the new version is, and
    // git is not run at all.
    if (!InstallLayout::hasOwnGitFolder(programFolder)) {
        UI_Helper_OfferDownload();
        return;
    }
    // A reset is run only in a folder that is a working copy of its own: inside a larger
    // one (a build folder in a source checkout) it would wipe the developer's work. Git runs
    // as a child process followed by its signals: the window goes on while it works.
    if (gitUpdate) {
        qInfo() << "Autoupdate already running";
        statusBar()->showMessage(QStringLiteral("Update läuft bereits"), 5000);
        return;
    }
    gitUpdate = new GitUpdate::Runner(programFolder, gitTimeoutMs, this);
    connect(gitUpdate, &GitUpdate::Runner::checked, this, [this, failed](bool own, const QString &why) {
        if (!own) {
            gitUpdate->deleteLater();
            failed(why);
            return;
        }
        if (MessageBox::question(this, QStringLiteral("Update BrisolvaneZEFA"),
                                 QStringLiteral("Programmordner ") + programFolder
                                     + QStringLiteral(" mit git auf den neuesten Stand bringen? \nÄnderungen in diesem "
                                                      "Ordner gehen dabei verloren."),
                                 QMessageBox::Yes | QMessageBox::Cancel)
            != QMessageBox::Yes) {
            gitUpdate->deleteLater();
            return;
        }
        statusBar()->showMessage(QStringLiteral("Update mit git läuft ..."));
        gitUpdate->update();
    });
    connect(gitUpdate, &GitUpdate::Runner::done, this, [this, failed](const GitUpdate::Result &r) {
        gitUpdate->deleteLater();
        statusBar()->clearMessage();
        if (!r.pulled) {
            failed(r.error);
            return;
        }
        if (r.ok)
            MessageBox::information(this, QStringLiteral("GIT Update"),
                                    QStringLiteral("Meldungen: \n ") + r.pullOut
                                        + QStringLiteral("- \n ACHTUNG: Bei neuen Versionen ist ein Neustart von "
                                                         "BrisolvaneZEFA nötig!"));
        else
            MessageBox::information(this, QStringLiteral("GIT Update"),
                                    QStringLiteral("Fehler: \n ") + r.pullOut + QStringLiteral(" ") + r.pullErr);
    });
    gitUpdate->checkWorkingCopy();
#endif
}

QString BrisolvaneZEFA::downloadAddress() const
{
    return publishedDownloadURL.isEmpty() ? servers.downloadURL : publishedDownloadURL;
}

void BrisolvaneZEFA::UI_Helper_OfferDownload()
{
    const QString address = downloadAddress();
    const QString published = publishedVersion.isEmpty() ? QStringLiteral("unbekannt (keine Verbindung zu ")
                                                               + servers.versionSourceURL + QStringLiteral(")")
                                                         : publishedVersion;
    qInfo().noquote() << QStringLiteral("Update: published version %1, running %2, download at %3")
                             .arg(publishedVersion, version(), address);
    QString text = QStringLiteral("Du hast Version: ") + version() + QStringLiteral(" \nVeröffentlichte Version: ")
                   + published + QStringLiteral(" \n\nDieses Programm wird nicht von selbst aktualisiert. Die neue "
                                                "Version gibt es unter:\n")
                   + address;
    if (InstallLayout::isInstalled(programFolder)) {
        // The published version's package for this program's architecture; without a usable
        // published version, any version of it.
        const QString arch = VersionSource::ownArchitecture();
        QString package = VersionSource::packageFileName(publishedVersion, arch);
        if (package.isEmpty())
            package = QStringLiteral("brisolvanezefa_*_") + arch + QStringLiteral(".deb");
        text += QStringLiteral("\n\nDas heruntergeladene Paket dann installieren mit:\nsudo apt install ./") + package;
    }
    text += QStringLiteral("\n\nDownload-Seite jetzt im Browser öffnen?");
    if (MessageBox::question(this, QStringLiteral("Update BrisolvaneZEFA"), text, QMessageBox::Yes | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    if (!QDesktopServices::openUrl(QUrl(address))) {
        qWarning().noquote() << "Opening the download address failed:" << address;
        MessageBox::information(this, QStringLiteral("Update BrisolvaneZEFA"),
                                QStringLiteral("Der Browser konnte nicht geöffnet werden. Die neue Version gibt es "
                                               "unter:\n")
                                    + address);
    }
}
