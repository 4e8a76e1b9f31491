#pragma once
// Support for tests of the main window: a private settings store, data folder and working
// folder per test, and a way to answer modal dialogs the way an operator would.
#include "core/AppSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace GuiTest {

inline bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + "/" + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir())
            QDir().mkpath(dst);
        else if (!QFile::copy(src, dst))
            return false;
    }
    return true;
}

// A fresh world for one main window: settings store, data folder (the current directory)
// and working folder, all inside one temporary folder. Network addresses point at a
// closed loopback port.
struct Environment {
    QTemporaryDir root;
    QString appdir;  // ends with "/"
    QString workdir; // ends with "/"

    // A station configuration as a first start leaves it, with today as the exercise date.
    static QByteArray stationConfig(const QString &contestdate = QDate::currentDate().toString("yyyy-MM-dd"))
    {
        return QStringLiteral("{\n  \"Stationcall\": \"OE0TST\",\n  \"Contestdate\": \"%1\",\n"
                              "  \"QTH\": \"JN78AA\",\n  \"Power\": \"Low-Power bis 100 W\",\n"
                              "  \"Gender\": \"OM\",\n  \"OffgridTrue\": \"False\",\n  \"ChecklogTrue\": \"False\",\n"
                              "  \"UploadLog\": \"True\",\n  \"Mydistrict\": \"AM\",\n  \"Category\": \"SSB\",\n"
                              "  \"Licencedate\": \"2023-01-01\",\n  \"Operatorlist\": [],\n  \"Stationdescription\": \"\",\n"
                              "  \"Contestdefinitionfile\": \"ZEFA_40m_80m.contest\",\n  \"Name\": \"\",\n"
                              "  \"Adresse\": \"\",\n  \"Email\": \"\",\n  \"Phone\": \"\"\n}")
            .arg(contestdate)
            .toUtf8();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }

    // `withConfig` puts a station configuration into the working folder, so the window
    // comes up without the welcome dialog.
    explicit Environment(bool storeWorkingFolder = true, bool withConfig = true)
    {
        appdir = root.path() + "/app/";
        workdir = root.path() + "/working/";
        copyTree(QStringLiteral(ZEFA_SOURCE_DATA_DIR), appdir);
        QDir().mkpath(workdir);
        qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
        qputenv("HOME", (root.path() + "/home").toUtf8());
        // The window-system warning appears only where a test asks for it.
        qputenv("XDG_SESSION_TYPE", "x11");
        QDir::setCurrent(appdir);
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        s.clear();
        for (SettingsKey key : {SettingsKey::LogServerURL, SettingsKey::CallListURL, SettingsKey::VersionSourceURL,
                                SettingsKey::RepositoryURL, SettingsKey::HandbookURL, SettingsKey::ContestInfoURL})
            ZefaSettings::setValue(s, key, QStringLiteral("http://127.0.0.1:9/"));
        if (storeWorkingFolder)
            ZefaSettings::setValue(s, SettingsKey::defaultSavefolder, workdir);
        s.sync();
        if (withConfig)
            writeFile((storeWorkingFolder ? workdir : appdir) + "config.json", stationConfig());
    }
};

// Calls `act` with the next modal widget that shows up (checked every 20 ms, for at most
// `timeoutMs`). Use it before the call that opens the dialog.
inline void onNextModal(std::function<void(QWidget *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            act(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start(20);
}

// The button of a dialog whose text is `text` (nullptr when there is none).
inline QAbstractButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Shows a window and makes it the active one, as the operator's desktop would.
inline bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Closes a main window through its close box: "Beenden", with the upload unticked.
inline void quitWindow(QWidget *window)
{
    onNextModal([](QWidget *box) {
        if (auto *upload = box->findChild<QCheckBox *>())
            upload->setChecked(false);
        buttonWithText(box, QStringLiteral("Beenden"))->click();
    });
    window->close();
}

// Ends one test's window and world: quits a visible window, then drops both.
template <class Window, class World>
void finish(std::unique_ptr<Window> &window, std::unique_ptr<World> &world)
{
    if (window && window->isVisible())
        quitWindow(window.get());
    window.reset();
    world.reset();
}

} // namespace GuiTest
