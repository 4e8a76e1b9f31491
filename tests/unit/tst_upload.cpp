// The upload against a scripted local log server, the outbox's rules, the version source
// and the git update of a program folder.
#include "net/GitUpdate.h"
#include "net/LogUploader.h"
#include "net/Outbox.h"
#include "net/Transfers.h"
#include "peers/LogServerProcess.h"
#include "peers/UploadWorker.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Opening for writing empties an existing file but does not create a missing folder. The bytes go
// out untranslated, which the digest comparison below relies on, and the file is closed on return.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The test's own git calls, to build the repositories.
struct GitRun {
    // Stays -1 when git did not start, ran past its time limit or crashed, so a comparison with 0
    // fails in those cases too.
    int exitCode = -1;
};
GitRun git(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("git"), args);
    GitRun r;
    if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    return r;
}

// The program's update of `folder`, run to its end.
GitUpdate::Result update(const QString &folder)
{
    // The result arrives by signal, so the handler is connected before update() starts the run.
    // The handler writes into locals by reference, which is why this function must not return
    // before the wait has ended.
    GitUpdate::Runner runner(folder, 30000);
    GitUpdate::Result result;
    bool done = false;
    QObject::connect(&runner, &GitUpdate::Runner::done, [&](const GitUpdate::Result &r) {
        result = r;
        done = true;
    });
    // The order of the three conditions matters. The run must start, must not have reported by the
    // time update() returns, and must then report from the event loop within 60 s, twice the limit
    // given to the runner. If one fails, the text in error shows it in the caller's message.
    if (!runner.update() || done || !QTest::qWaitFor([&] { return done; }, 60000))
        result.error = QStringLiteral("<the update did not report once, after start>");
    return result;
}
} // namespace

// The upload slots run against LogServerProcess, which plays a script and records the requests it
// got, so both the status text and what was sent can be compared. The outbox slots pass their
// times in as arguments and therefore never wait for a retry. The git slot builds its own
// repositories in a temporary folder.
class TestUpload : public QObject
{
    Q_OBJECT
private slots:
    // One table: what the server does per attempt -> the status text and the attempts made.
    void serverScripts_data()
    {
        // A script lists what the server does per attempt, separated by commas, and its last word
        // also serves later attempts: "slow" alone holds up both. A timeout is tried once more,
        // but an answer of any kind ends the attempts, so "http500,right" never reaches "right".
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("attempts");
        const QString ok = QStringLiteral("Übertragung zu Server erfolgreich");
        QTest::newRow("right digest") << "right" << ok << 1;
        // The digest is compared with case: the same digits in capitals do not confirm the upload.
        QTest::newRow("digest in capitals")
            << "caps" << "Übertragung nicht bestätigt - der Server hat die Prüfsumme der Datei nicht bestätigt (HTTP 200)" << 1;
        QTest::newRow("no marker")
            << "nomarker" << "Übertragung nicht bestätigt - der Server hat die Prüfsumme der Datei nicht bestätigt (HTTP 200)" << 1;
        QTest::newRow("HTTP 500 ends the attempts")
            << "http500,right" << "Übertragung nicht bestätigt - der Server hat die Prüfsumme der Datei nicht bestätigt (HTTP 500)" << 1;
        QTest::newRow("first slower than 5 s") << "slow,right" << ok << 2;
        // The status is compared as a prefix including its closing blank, so more text may follow
        // it.
        QTest::newRow("slow twice") << "slow" << "Zeitüberschreitung der Verbindung - Timeout to server - Operation canceled " << 2;
        // A reply that trickles in is not a timeout: the upload waits for it and succeeds with its
        // first attempt.
        QTest::newRow("slow drip") << "drip" << ok << 1;
    }
    void serverScripts()
    {
        QFETCH(QString, script);
        QFETCH(QString, status);
        QFETCH(int, attempts);
        LogServerProcess server;
        QVERIFY(server.start(script));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("submitlog.tmp"));
        const QByteArray content = QStringLiteral("START-OF-LOG: 3.0\nCALLSIGN: OE1ABC\nEND-OF-LOG:").toUtf8();
        QVERIFY(writeFile(file, content));

        // The returned text is the final status, after a possible second attempt. The attempts
        // themselves are counted from the server's records below.
        const QString got = runUpload(file, QStringLiteral("OE1ABC"), server.url());
        QVERIFY2(got.startsWith(status), qPrintable(got));
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), attempts);
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
        // Each recorded request must be complete, including the second one after a timeout, so the
        // retry has to send the whole file again. The form fields are compared in order, and the
        // file part must carry no content type.
        for (const QJsonObject &r : requests) {
            QVERIFY2(r.value("ok").toBool(), qPrintable(QJsonDocument(r).toJson()));
            QCOMPARE(r.value("names").toArray(), QJsonArray({"call_sign", "logfile"}));
            QCOMPARE(r.value("filename").toString(), QStringLiteral("submitlog.tmp"));
            QCOMPARE(r.value("file_content_type").toString(), QString());
            QCOMPARE(r.value("call_sign").toString(), QStringLiteral("OE1ABC"));
            QCOMPARE(r.value("md5").toString().toLatin1(), md5);
            QCOMPARE(r.value("path").toString(), QStringLiteral("/cgi-bin/upload.cgi"));
        }
    }

    void refusedConnectionTriesTwice()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("submitlog.tmp"));
        QVERIFY(writeFile(file, "x"));
        // Nothing listens on this port, so no answer exists. The status must differ from the
        // "nicht bestätigt" texts, because the outbox counts only real answers towards its stop.
        const QString got = runUpload(file, QStringLiteral("OE1ABC"),
                                      QStringLiteral("http://127.0.0.1:%1/cgi-bin/upload.cgi").arg(LogServerProcess::closedPort()));
        QCOMPARE(got, QStringLiteral("Unbekannter Verbindungsfehler -Connection refused"));
    }

    // Uploads ended under way (the window closing) report at once, each exactly once, and
    // the room says when none is left; a status from an upload that never got an answer
    // does not count as the server's.
    void abortedUploadsReportAtOnce()
    {
        // The "slow" script keeps both requests unanswered, so the abort below meets uploads that
        // are truly under way.
        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("slow")));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("submitlog.tmp"));
        QVERIFY(writeFile(file, "x"));
        Transfers transfers;
        QSignalSpy done(&transfers, &Transfers::uploadsDone);
        Uploadhandler *first = transfers.upload(file, QStringLiteral("OE1ABC"), server.url());
        Uploadhandler *second = transfers.upload(file, QStringLiteral("OE1ABC"), server.url());
        // The spies are attached before start(), so a status sent too early would be recorded and
        // fail the check for empty spies.
        QSignalSpy firstStatus(first, &Uploadhandler::signal);
        QSignalSpy secondStatus(second, &Uploadhandler::signal);
        first->start();
        second->start();
        // The event loop has to run for the requests to go out. Without this wait the abort could
        // come before anything was sent.
        QTRY_COMPARE(server.requests().size(), 2); // the server holds both
        QVERIFY(transfers.uploading());
        QVERIFY(firstStatus.isEmpty() && secondStatus.isEmpty() && done.isEmpty());

        // No event loop runs between this call and the counts, so both statuses and uploadsDone
        // must be emitted inside abortUploads(). Two uploads end, but uploadsDone comes once,
        // after which uploading() is false.
        transfers.abortUploads();
        QCOMPARE(firstStatus.count(), 1);
        QCOMPARE(secondStatus.count(), 1);
        QCOMPARE(firstStatus.at(0).at(0).toString(), Uploadhandler::abortedText());
        QCOMPARE(done.count(), 1);
        QVERIFY(!transfers.uploading());
        QVERIFY(!Uploadhandler::answeredUnconfirmed(Uploadhandler::abortedText()));
        // A second abort finds nothing to end and must not report again: one status from each
        // upload still makes 2. From the first abort on, only the spies are read and not the
        // handler pointers, so the handlers' lifetime does not matter here.
        transfers.abortUploads();
        QCOMPARE(firstStatus.count() + secondStatus.count(), 2);
    }

    void missingFile()
    {
        // The status must name the missing file and not a connection error, so the address given
        // here plays no part in the result.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("nothere.tmp"));
        QCOMPARE(runUpload(file, QStringLiteral("OE1ABC"), QStringLiteral("http://127.0.0.1:9/")),
                 QStringLiteral("Datei ") + file + QStringLiteral(" nicht gefunden"));
    }

    // The test upload writes its file into the folder it is given, never the program's.
    void testCallWritesIntoGivenFolder()
    {
        LogServerProcess server;
        QVERIFY(server.start(QStringLiteral("right")));
        QTemporaryDir dir;
        // The folder is passed with its closing slash, because file names are appended to it
        // directly.
        const QString folder = dir.path() + QLatin1Char('/');
        // For the call TESTCALL the given file name is not used: the upload writes "Test" to
        // TESTCALL.log.tmp in the folder and sends that file. The check on the server's copy shows
        // that the same bytes arrived.
        QCOMPARE(runUpload(QStringLiteral("ignored"), QStringLiteral("TESTCALL"), server.url(), folder),
                 Uploadhandler::successText());
        QFile written(folder + QStringLiteral("TESTCALL.log.tmp"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("Test"));
        QCOMPARE(server.stored(QStringLiteral("TESTCALL_1_TESTCALL.log.tmp")), QByteArray("Test"));
    }

    void outboxRules()
    {
        // The delay grows over the first four failures and then stays at 10 minutes, however many
        // follow.
        QCOMPARE(Outbox::retryDelayMinutes(1), 1);
        QCOMPARE(Outbox::retryDelayMinutes(2), 2);
        QCOMPARE(Outbox::retryDelayMinutes(3), 5);
        QCOMPARE(Outbox::retryDelayMinutes(4), 10);
        QCOMPARE(Outbox::retryDelayMinutes(9), 10);

        const QDateTime t0(QDate(2024, 9, 7), QTime(8, 1, 0), Qt::UTC);
        Outbox::Exercise ex;
        ex.stationCall = QStringLiteral("OE0TST");
        ex.definitionFile = QStringLiteral("ZEFA_40m_80m.contest");
        ex.contestName = QStringLiteral("ZEFA 80/40m");
        ex.contestDate = QStringLiteral("2024-09-07");
        ex.logFile = QStringLiteral("/logs/zefa.ZEFA");
        ex.claimedScore = 412;
        // Queueing already counts as the first failure, so the retry is due one minute after
        // 08:01. The indicator shows 08:02, which is the UTC time and not the local one.
        Outbox::State s = Outbox::queued(ex, t0, QStringLiteral("down"), false);
        QVERIFY(s.pending);
        QCOMPARE(s.nextRetryUtc, t0.addSecs(60));
        QCOMPARE(Outbox::indicatorText(s),
                 QStringLiteral("ZEFA 80/40m vom 2024-09-07: Log nicht übermittelt – neuer Versuch um 08:02"));
        // The retry time itself is already due; one second earlier is not.
        QVERIFY(!Outbox::due(s, t0.addSecs(59)));
        QVERIFY(Outbox::due(s, t0.addSecs(60)));
        // The second delay of 2 minutes runs from the time of this failure, not from the planned
        // retry or the queueing: 60 + 120 = 180 s after t0.
        s = Outbox::afterFailure(s, t0.addSecs(60), QStringLiteral("down"), false);
        QCOMPARE(s.nextRetryUtc, t0.addSecs(60 + 120));

        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // A folder without a saved state loads as nothing pending, which is also the state after
        // clear(). In between, the counters, the retry time and the exercise must survive saving
        // and loading.
        QVERIFY(!Outbox::load(folder).pending);
        QVERIFY(Outbox::save(folder, s).ok);
        const Outbox::State back = Outbox::load(folder);
        QVERIFY(back.pending);
        QVERIFY(!back.stopped);
        QCOMPARE(back.failures, 2);
        QCOMPARE(back.nextRetryUtc, s.nextRetryUtc);
        QCOMPARE(back.lastStatus, QStringLiteral("down"));
        QVERIFY(back.exercise.sameAs(ex));
        QCOMPARE(back.exercise.contestName, ex.contestName);
        QCOMPARE(back.exercise.claimedScore, 412);
        QVERIFY(Outbox::clear(folder));
        QVERIFY(!Outbox::load(folder).pending);

        // Files that name no exercise, or cannot be read, still owe the log but send nothing.
        const QList<QByteArray> unusable = {"{not json",
                                            "{\"pending\": true, \"failures\": 3, \"nextRetryUtc\": \"2024-09-07T08:00:00Z\"}"};
        // The first content is no JSON; the second parses but has no exercise. Its retry time of
        // 08:00 has long passed a day after t0, yet due() must stay false because the state is
        // stopped. The reason comes back through the error argument.
        for (const QByteArray &bytes : unusable) {
            QVERIFY(writeFile(folder + Outbox::fileName(), bytes));
            QString error;
            const Outbox::State old = Outbox::load(folder, &error);
            QVERIFY(old.pending);
            QVERIFY(old.stopped);
            QVERIFY(!Outbox::due(old, t0.addDays(1)));
            QVERIFY(!error.isEmpty());
            QVERIFY2(Outbox::indicatorText(old).contains("angehalten"), qPrintable(Outbox::indicatorText(old)));
        }
    }

    // Only answers that do not confirm the digest count towards the stop; three in a row stop.
    void outboxStopsAfterUnconfirmedAnswers()
    {
        const QDateTime t0(QDate(2024, 9, 7), QTime(8, 1, 0), Qt::UTC);
        Outbox::Exercise ex;
        ex.stationCall = QStringLiteral("OE0TST");
        ex.definitionFile = QStringLiteral("ZEFA_40m_80m.contest");
        ex.contestDate = QStringLiteral("2024-09-07");
        ex.logFile = QStringLiteral("/logs/zefa.ZEFA");
        // The last argument says whether the server answered without confirming. The count runs 1
        // here, 2 with the next failure and 0 after "down"; then 1 and 2 still allow a retry, and
        // the third in a row stops.
        Outbox::State s = Outbox::queued(ex, t0, QStringLiteral("nope"), true);
        s = Outbox::afterFailure(s, t0, QStringLiteral("nope"), true);
        s = Outbox::afterFailure(s, t0, QStringLiteral("down"), false); // no answer: the run starts again
        QCOMPARE(s.unconfirmed, 0);
        s = Outbox::afterFailure(s, t0, QStringLiteral("nope"), true);
        s = Outbox::afterFailure(s, t0, QStringLiteral("nope"), true);
        QVERIFY(!s.stopped);
        QVERIFY(Outbox::due(s, s.nextRetryUtc));
        s = Outbox::afterFailure(s, t0, QStringLiteral("nope"), true);
        QVERIFY(s.stopped);
        // Stopping ends the retries but not the debt: the log stays pending, so the indicator goes
        // on showing it.
        QVERIFY(s.pending);
        QVERIFY(!Outbox::due(s, t0.addDays(1)));
        QVERIFY(Outbox::indicatorText(s).contains("Server hat 3-mal nicht bestätigt"));
        // Whether a failure counts towards the stop is read from the status text, so a change to
        // that wording must be matched in answeredUnconfirmed().
        QVERIFY(Uploadhandler::answeredUnconfirmed(
            QStringLiteral("Übertragung nicht bestätigt - der Server hat die Prüfsumme der Datei nicht bestätigt (HTTP 200)")));
        QVERIFY(!Uploadhandler::answeredUnconfirmed(QStringLiteral("Unbekannter Verbindungsfehler -Connection refused")));
    }

    // The log server confirms an upload by sending its digest back; nothing else confirms it.
    void replyConfirmsTheDigest_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<bool>("confirmed");
        const QByteArray md5("9e107d9d372bb6826bd81d3542a419d6");
        // With the marker md5"> the digest is read from behind it. Without one it is taken after
        // the first four characters, here "MD5:".
        QTest::newRow("marked") << QByteArray("<p id=\"md5\">" + md5 + "</p>") << md5 << true;
        QTest::newRow("unmarked, from the fifth character") << QByteArray("MD5:" + md5) << md5 << true;
        // This digest has the right length of 32, so only comparing the content can reject it.
        QTest::newRow("another digest") << QByteArray("<p id=\"md5\">" + QByteArray(32, 'a') + "</p>") << md5 << false;
        QTest::newRow("empty reply") << QByteArray() << md5 << false;
        // With no digest to look for, cutting an empty piece out of the reply would match it. Both
        // rows demand false: one reply is shorter than the four skipped characters, the other ends
        // right at the marker.
        QTest::newRow("no digest to confirm, short reply") << QByteArray("ok") << QByteArray() << false;
        QTest::newRow("no digest to confirm, marker at the end") << QByteArray("md5\">") << QByteArray() << false;
    }
    void replyConfirmsTheDigest()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, digest);
        QFETCH(bool, confirmed);
        QCOMPARE(Uploadhandler::digestConfirmed(reply, digest), confirmed);
    }

    void publishedVersion_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("download");
        // The first matching line wins, so 1.21 is taken and 9 ignored. Text behind the closing
        // quote does not belong to the value.
        QTest::newRow("found") << QByteArray("#x\nversioninfo = \"1.21\" # x\nversioninfo = \"9\"\n") << "1.21" << "";
        // The two entries may come in either order and lines may end in CR LF; the repeated
        // downloadurl is ignored like a repeated version.
        QTest::newRow("with download address")
            << QByteArray("downloadurl = \"https://d.example/1.21/\"\r\nversioninfo = \"1.21\"\r\ndownloadurl = \"x\"\n")
            << "1.21" << "https://d.example/1.21/";
        QTest::newRow("indented does not count") << QByteArray("  versioninfo = \"1.21\"\n  downloadurl = \"u\"\n")
                                                 << "" << "";
        QTest::newRow("no line") << QByteArray("<html>404</html>") << "" << "";
    }
    void publishedVersion()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, version);
        QFETCH(QString, download);
        QCOMPARE(VersionSource::publishedVersion(source), version);
        QCOMPARE(VersionSource::downloadURL(source), download);
        // parse() must give the same pair as the two single functions, so a change to one way of
        // reading has to reach the other.
        const VersionSource::Published p = VersionSource::parse(source);
        QCOMPARE(p.version, version);
        QCOMPARE(p.downloadURL, download);
    }

    // The package file the update box names: the package build's name for the published
    // version, and nothing for a version that could change the command it is shown in.
    void packageFileName_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QString>("file");
        QTest::newRow("release") << "1.21" << "amd64" << "brisolvanezefa_1.21_amd64.deb";
        QTest::newRow("with revision and tilde") << "1.21~rc1-2" << "arm64" << "brisolvanezefa_1.21~rc1-2_arm64.deb";
        QTest::newRow("unknown version") << "" << "amd64" << "";
        // An unsuitable version or architecture is refused as a whole and not trimmed into shape:
        // "1.21 " with its blank gives no name at all. A hyphen is accepted inside a version but
        // not at its start, where a command could take it for an option.
        QTest::newRow("command inside") << "1.21; rm -rf ~" << "amd64" << "";
        QTest::newRow("command substitution") << "1.21$(id)" << "amd64" << "";
        QTest::newRow("path") << "../1.21" << "amd64" << "";
        QTest::newRow("option") << "-1.21" << "amd64" << "";
        QTest::newRow("blank at the end") << "1.21 " << "amd64" << "";
        QTest::newRow("no architecture") << "1.21" << "" << "";
        QTest::newRow("odd architecture") << "1.21" << "amd64 x" << "";
    }
    void packageFileName()
    {
        QFETCH(QString, version);
        QFETCH(QString, arch);
        // QTEST compares with the named column directly, so "file" needs no QFETCH.
        QTEST(VersionSource::packageFileName(version, arch), "file");
    }

    // The architecture the program names is the one its package is built for.
    void ownArchitecture()
    {
        // dpkg serves as the independent reference. Its output ends with a line break, hence the
        // trimming before the comparison.
        const QString dpkg = QStandardPaths::findExecutable(QStringLiteral("dpkg"));
        if (dpkg.isEmpty())
            QSKIP("dpkg is not installed: no Debian package is built here");
        QProcess p;
        p.start(dpkg, {QStringLiteral("--print-architecture")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(VersionSource::ownArchitecture(), QString::fromLatin1(p.readAllStandardOutput().trimmed()));
    }

    // A clone of a bare repository as the program folder pulls the newest commit; a folder
    // inside a larger working copy and a plain folder are refused and left alone.
    void gitUpdate()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
            QFAIL("git is not installed");
        QTemporaryDir root;
        const QString bare = root.filePath(QStringLiteral("origin.git"));
        const QString work = root.filePath(QStringLiteral("work"));
        const QString program = root.filePath(QStringLiteral("program"));
        QDir().mkpath(work);
        // The identity is passed on the command line, so the commits work on a machine without a
        // git configuration. These options must stand before the subcommand, which is why id comes
        // first in the sums below.
        const QStringList id = {QStringLiteral("-c"), QStringLiteral("user.email=t@example.invalid"),
                                QStringLiteral("-c"), QStringLiteral("user.name=t")};
        // The branch is named explicitly, since the default name of a new repository depends on
        // the machine's settings.
        QCOMPARE(git(root.path(), {"init", "--bare", "-b", "master", bare}).exitCode, 0);
        QCOMPARE(git(root.path(), {"clone", bare, work}).exitCode, 0);
        QCOMPARE(git(work, {"checkout", "-b", "master"}).exitCode, 0);
        QVERIFY(writeFile(work + "/version.txt", "1.20\n"));
        QCOMPARE(git(work, {"add", "."}).exitCode, 0);
        QCOMPARE(git(work, id + QStringList{"commit", "-m", "one"}).exitCode, 0);
        QCOMPARE(git(work, {"push", "origin", "master"}).exitCode, 0);
        // The program folder is cloned between the two pushes. It therefore holds 1.20 while the
        // origin goes on to 1.21, which leaves exactly one commit to pull.
        QCOMPARE(git(root.path(), {"clone", "-b", "master", bare, program}).exitCode, 0);
        QVERIFY(writeFile(work + "/version.txt", "1.21\n"));
        QCOMPARE(git(work, id + QStringList{"commit", "-am", "two"}).exitCode, 0);
        QCOMPARE(git(work, {"push", "origin", "master"}).exitCode, 0);

        // Inside a larger working copy: refused, the uncommitted change stays.
        QDir().mkpath(program + "/bin");
        // A staged but uncommitted file stands for the user's own work in the surrounding working
        // copy. Git would accept commands from the bin folder too, so the refusal has to come from
        // the check for the top level.
        QVERIFY(writeFile(program + "/local.txt", "mine"));
        QCOMPARE(git(program, {"add", "local.txt"}).exitCode, 0);
        const GitUpdate::Result inside = update(program + "/bin");
        QVERIFY(!inside.ok);
        QVERIFY2(inside.error.contains(QStringLiteral("nicht die oberste Ebene")), qPrintable(inside.error));
        QVERIFY(QFile::exists(program + "/local.txt"));

        QDir().mkpath(root.filePath(QStringLiteral("plain")));
        const GitUpdate::Result plain = update(root.filePath(QStringLiteral("plain")));
        QVERIFY(!plain.ok);
        QVERIFY(!plain.pulled);

        // Takes the file out of the index and off the disk again, so the update meets a working
        // copy without local changes.
        QCOMPARE(git(program, {"reset", "-q", "local.txt"}).exitCode, 0);
        QFile::remove(program + "/local.txt");
        const GitUpdate::Result own = update(program);
        QVERIFY2(own.ok, qPrintable(own.error + own.pullErr));
        QFile v(program + "/version.txt");
        QVERIFY(v.open(QIODevice::ReadOnly));
        // The content proves that the new commit was checked out, which ok alone would not show.
        QCOMPARE(v.readAll(), QByteArray("1.21\n"));
    }
};

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
