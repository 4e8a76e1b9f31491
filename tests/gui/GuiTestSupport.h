#pragma once
// Support for tests of the main window: a private settings store, data folder and working
// folder per test, and a way to answer modal dialogs the way an operator would.
#include "core/AppSettings.h"
#include "core/Now.h"
#include "dialogs/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBrush>
#include <QCheckBox>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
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

// --- modal dialogs ---
// Message boxes and file dialogs go through dialogs/MessageBox.h: a test queues its answers
// (MessageBox::setNextAnswer/setNextHandler, FileDialog::setNextFileName) and the guard
// answers any other one at once and records it. Real dialogs (QDialog subclasses, input and
// colour dialogs) are answered through onNextModal; one that no test waits for is closed
// by the modal guard below. Whatever the harness had to answer or close, or an expected
// dialog that never came, fails the test when its Environment ends.

struct ModalExpectation {
    QString what;        // for the failure message
    bool handled = false;
    bool timedOut = false;
};

struct ModalState {
    QList<std::shared_ptr<ModalExpectation>> expectations;
    QStringList failures; // dialogs the guard had to close, reported when the test ends
};

inline ModalState &modalState()
{
    static ModalState s;
    return s;
}

inline bool waitingForModal()
{
    for (const auto &e : modalState().expectations)
        if (!e->handled && !e->timedOut)
            return true;
    return false;
}

// Waits (every 20 ms, at most `timeoutMs`) until `find` returns a widget, then calls `act`
// with it. When none came within the bound the test fails, naming `what`.
inline void onNext(std::function<QWidget *()> find, std::function<void(QWidget *)> act, int timeoutMs,
                   const QString &what)
{
    auto expectation = std::make_shared<ModalExpectation>();
    expectation->what = what;
    modalState().expectations.append(expectation);
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, act, timeoutMs, expectation] {
        if (expectation->handled || expectation->timedOut) { // the test ended meanwhile
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (QWidget *widget = find()) {
            timer->stop();
            timer->deleteLater();
            expectation->handled = true;
            act(widget);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            expectation->timedOut = true;
            const QString message = QStringLiteral("%1 was expected but none appeared within %2 ms")
                                        .arg(expectation->what)
                                        .arg(timeoutMs);
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        }
    });
    timer->start(20);
}

// Calls `act` with the next modal dialog that shows up. Use it before the call that opens
// the dialog; for message boxes and file dialogs queue an answer instead.
inline void onNextModal(std::function<void(QWidget *)> act, int timeoutMs = 10000,
                        const QString &what = QStringLiteral("a modal dialog"))
{
    onNext(
        [] {
            QWidget *modal = QApplication::activeModalWidget();
            return modal && modal->isVisible() ? modal : nullptr;
        },
        std::move(act), timeoutMs, what);
}

// Calls `act` with the next popup menu that shows up (a context menu runs its own loop).
inline void onNextPopup(std::function<void(QMenu *)> act, int timeoutMs = 10000,
                        const QString &what = QStringLiteral("a popup menu"))
{
    onNext([]() -> QWidget * { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
           [act](QWidget *menu) { act(static_cast<QMenu *>(menu)); }, timeoutMs, what);
}

// Closes a real modal dialog or a popup menu that no test waits for, once it has been up for `graceMs`
// (so a test that is about to answer it is not overtaken), and records it. Without this a
// dialog nobody expected would block the test until the CTest time-out.
class ModalGuard
{
public:
    explicit ModalGuard(int graceMs = 3000) : m_graceMs(graceMs)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start(50);
    }

private:
    void check()
    {
        QWidget *modal = QApplication::activePopupWidget();
        if (!modal)
            modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || waitingForModal()) {
            m_seen = nullptr;
            return;
        }
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < m_graceMs)
            return;
        const QString message = QStringLiteral("a dialog or menu that the test did not expect was closed by the harness: \"%1\" (%2)")
                                    .arg(modal->windowTitle(), QLatin1String(modal->metaObject()->className()));
        modalState().failures.append(message);
        qWarning().noquote() << message;
        m_seen = nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
    int m_graceMs;
};

// Fails the running test when answers it queued were never taken: the box or file dialog
// it expected did not come. The answers are dropped so that they cannot answer another box.
inline void checkAnswersUsed()
{
    const int boxes = MessageBox::dropUnusedAnswers();
    const int files = FileDialog::dropUnusedAnswers();
    if (boxes > 0 || files > 0)
        QTest::qFail(qPrintable(QStringLiteral("%1 queued message box answer(s) and %2 file dialog answer(s) were "
                                               "never used: the box or dialog the test expected did not come")
                                    .arg(boxes)
                                    .arg(files)),
                     __FILE__, __LINE__);
}

// The clock of a GUI test: a fixed day and time of day that runs on in real time, so no
// test depends on when it is run.
inline QDateTime testClockStart()
{
    return QDateTime(QDate(2024, 6, 12), QTime(10, 30), Qt::UTC);
}

// A fresh world for one main window: settings store, data folder (the current directory)
// and working folder, all inside one temporary folder. Network addresses point at a
// closed loopback port. Message boxes and dialogs are guarded (see above); when the world
// ends, every box or dialog that the test did not expect fails it.
struct Environment {
    QTemporaryDir root;
    QString appdir;  // ends with "/"
    QString workdir; // ends with "/"
    std::unique_ptr<ModalGuard> guard;

    // A station configuration as a first start leaves it, with today as the exercise date.
    static QByteArray stationConfig(const QString &contestdate = Now::localDate().toString("yyyy-MM-dd"))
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
        const QDateTime start = testClockStart();
        auto running = std::make_shared<QElapsedTimer>();
        running->start();
        Now::setSource([start, running] { return start.addMSecs(running->elapsed()); });

        MessageBox::clearRecord();
        FileDialog::clearRecord();
        MessageBox::setTestGuard(true);
        FileDialog::setTestGuard(true);
        modalState() = ModalState();
        guard = std::make_unique<ModalGuard>();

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
                                SettingsKey::RepositoryURL, SettingsKey::HandbookURL, SettingsKey::ContestInfoURL,
                                SettingsKey::DownloadURL})
            ZefaSettings::setValue(s, key, QStringLiteral("http://127.0.0.1:9/"));
        if (storeWorkingFolder)
            ZefaSettings::setValue(s, SettingsKey::defaultSavefolder, workdir);
        s.sync();
        if (withConfig)
            writeFile((storeWorkingFolder ? workdir : appdir) + "config.json", stationConfig());
    }

    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    // Fails the running test for every box or dialog it did not expect, and for every
    // expected dialog that did not come.
    ~Environment()
    {
        checkAnswersUsed();
        guard.reset();
        QStringList faults = modalState().failures;
        for (const QString &box : MessageBox::unexpected())
            faults << QStringLiteral("a message box that the test did not expect: \"%1\" (answered with its escape button)").arg(box);
        for (const QString &caption : FileDialog::unexpected())
            faults << QStringLiteral("a file dialog that the test did not expect: \"%1\" (answered as cancelled)").arg(caption);
        for (const auto &e : modalState().expectations)
            if (!e->handled && !e->timedOut) {
                e->timedOut = true; // its timer stops at its next tick
                faults << QStringLiteral("GuiTest::onNextModal: %1 was expected but none appeared before the test ended").arg(e->what);
            }
        modalState() = ModalState();
        MessageBox::clearRecord();
        FileDialog::clearRecord();
        Now::reset();
        // The folder goes with this environment: programs the next test starts must not
        // begin in a folder that no longer exists.
        QDir::setCurrent(QDir::tempPath());
        if (!faults.isEmpty())
            QTest::qFail(qPrintable(faults.join(QStringLiteral("\n"))), __FILE__, __LINE__);
    }
};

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
    MessageBox::setNextHandler([](QMessageBox &box) -> QAbstractButton * {
        if (QCheckBox *upload = box.checkBox())
            upload->setChecked(false);
        return buttonWithText(&box, QStringLiteral("Beenden"));
    });
    window->close();
    // An upload under way is given its second before the window goes.
    QTest::qWaitFor([window] { return !window->isVisible(); }, 10000);
}

// Ends one test's window and world: checks that every queued answer was used, quits a
// visible window, then drops both.
template <class Window, class World>
void finish(std::unique_ptr<Window> &window, std::unique_ptr<World> &world)
{
    checkAnswersUsed();
    if (window && window->isVisible())
        quitWindow(window.get());
    window.reset();
    world.reset();
}

// The QSO list as the operator sees it: the text of a cell of a shown row (any index of the
// row), and a column of every shown row, top to bottom.
inline QString cellText(const QModelIndex &row, int column)
{
    return row.siblingAtColumn(column).data().toString();
}
inline QStringList listColumn(const QAbstractItemView *list, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = list->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    return texts;
}
// The error mark of a cell: its background brush and its tool tip.
inline QBrush cellMark(const QModelIndex &row, int column)
{
    return row.siblingAtColumn(column).data(Qt::BackgroundRole).value<QBrush>();
}
inline QString cellToolTip(const QModelIndex &row, int column)
{
    return row.siblingAtColumn(column).data(Qt::ToolTipRole).toString();
}

} // namespace GuiTest
