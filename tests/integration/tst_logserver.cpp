// The log server as the stations meet it: the logger's own upload worker against the real
// server process, bad uploads, the limits, and a server killed while uploads pour in.
// With ZEFA_TEST_DATABASE=postgresql the same tests run on a PostgreSQL cluster of their own.
#include "logfile/ContestLog.h"
#include "logfile/LogExportutils.h"
#include "net/LogUploader.h"
#include "peers/PostgresCluster.h"
#include "peers/UploadWorker.h"
#include "peers/ZefaLogServer.h"
#include "server/Robot.h"
#include "server/Store.h"
#include "server/logcheck/Reports.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
// Gives the digest as 32 lowercase hex digits in ASCII. That is the form the md5 column is
// compared with through toLatin1() and the form digestConfirmed is given, so raw bytes or capitals
// would match neither.
QByteArray md5(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// A file that can't be opened gives an empty array, the same as a file with nothing in it. Callers
// get no error of their own; a wrong path shows only when the bytes are compared later.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The form the logger sends, with any call and file name.
QHttpMultiPart *form(const QByteArray &call, const QByteArray &fileName, const QByteArray &content)
{
    // The form is returned without a parent, because the reply that should own it does not exist
    // yet. The caller sets the reply as its parent after post(), which keeps the form alive for
    // the whole transfer and deletes it along with the reply. Deleting it earlier would take the
    // body away while it is being sent.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart callPart;
    callPart.setRawHeader("Content-Disposition", "form-data; name=\"call_sign\"");
    callPart.setBody(call);
    QHttpPart filePart;
    // The file name goes between the quotes exactly as given. Single quotes, angle brackets and
    // slashes pass through unchanged, but a double quote would end the value early, so the test
    // rows use none.
    filePart.setRawHeader("Content-Disposition", "form-data; name=\"logfile\"; filename=\"" + fileName + "\"");
    filePart.setBody(content);
    multi->append(callPart);
    multi->append(filePart);
    return multi;
}

// The outcome of one request. A code of 0 means that no HTTP status arrived at all, for instance
// because the connection broke, so it can't be mistaken for an answer of the server.
struct Reply {
    int code = 0;
    QByteArray body;
};

// Turns an asynchronous reply into a plain return value by running the event loop until the reply
// has finished, for 30 seconds at most. It takes the reply over: the caller must not use the
// pointer afterwards.
Reply finish(QNetworkReply *reply)
{
    QSignalSpy done(reply, &QNetworkReply::finished);
    // A reply that has already finished won't emit the signal again, so waiting for it would use
    // up the full 30 seconds.
    if (!reply->isFinished())
        done.wait(30000);
    Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // Deletion is left to the event loop, since the reply may still be inside its own signal
    // handling. A form parented to the reply goes with it.
    reply->deleteLater();
    return r;
}

Reply get(QNetworkAccessManager &net, const QString &url) { return finish(net.get(QNetworkRequest(QUrl(url)))); }

const QString success = QStringLiteral("Übertragung zu Server erfolgreich");

// An ADIF log of the contest "ZOLT Kurzwelle" as the logger's writer makes it (ADIF names no
// contest: the server recognises it by its day and bands).
QByteArray zoltAdif()
{
    // The flags are the strings "True" and "False", not JSON booleans. Stationcall is the same
    // call that stands in every record below and that the upload test submits this log under.
    ordered_json config = ordered_json::object();
    config["Stationcall"] = "OE3XYZ";
    config["Mydistrict"] = "L3";
    config["QTH"] = "JN78SB";
    config["ChecklogTrue"] = "False";
    config["Gender"] = "OM";
    config["OffgridTrue"] = "False";
    config["Power"] = "Low-Power bis 100 W";
    config["Category"] = "SSB";
    config["Name"] = "";
    config["Adresse"] = "";
    config["Stationdescription"] = "";
    config["Contestdefinitionfile"] = "ZOLT_Kurzwelle.contest";
    QSOStore store;
    // Three contacts on one day, between 0612 and 0701, on 80, 40 and 20 metres. The day and the
    // bands have to fit the contest, or the list would not name it; the number of records is the 3
    // that the upload test looks for on the page.
    const QList<QSOrecord> records = {
        {"1", "2027-03-20 061200", "OE1ABC", "80", "SSB", "59", "59", "W1", "", "OE3XYZ", "False", "False"},
        {"2", "2027-03-20 063000", "OE5KLM", "40", "CW", "599", "579", "O5", "", "OE3XYZ", "False", "False"},
        {"3", "2027-03-20 070100", "OE8ABC", "20", "SSB", "59", "59", "K1", "", "OE3XYZ", "False", "False"},
    };
    // The first field of a record is also its key in the store, so the numbers must differ for all
    // three contacts to be exported.
    for (const QSOrecord &r : records)
        store.insert(r.at(0), r);
    return ExportText::textFile(Loggenerator::exportadif(config, store));
}
} // namespace

// Each test creates its own server as a local variable, so no test sees the uploads of another and
// they can run singly or in any order. A typical test starts the server, sends uploads, waits
// until inspected() holds, then compares the replies with the database rows, the stored files and
// the served pages. Only the network manager and the optional PostgreSQL cluster are shared.
class TestLogServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresCluster> m_postgres; // only when the tests run on PostgreSQL
    // Shared by all tests, and it keeps finished connections open for reuse. A test that checks
    // the exit code of stop() therefore has to clear the connection cache first.
    QNetworkAccessManager m_net;

    // A server on a fresh data folder (and, for PostgreSQL, a fresh database).
    bool startServer(ZefaLogServer &server, const QStringList &extra = {})
    {
        // The database address has to be set before start(), which launches the process. An empty
        // address is how newDatabase() reports failure, with the reason in the cluster's error
        // text. A test that restarts its server must call start() itself, because this method
        // would give it a new database and lose the rows it wants to find again.
        if (m_postgres) {
            server.databaseUrl = m_postgres->newDatabase();
            if (server.databaseUrl.isEmpty()) {
                qWarning().noquote() << "no database:" << m_postgres->error;
                return false;
            }
        }
        if (!server.start(extra)) {
            // The caller's QVERIFY reports no more than that the result was false, so the server's
            // own output is logged here to show why the start failed.
            qWarning().noquote() << "server did not start:" << server.output;
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test leave out all the test functions, so a missing
        // server binary is reported once with its path instead of as a failed start in every test.
        QVERIFY2(QFile::exists(QStringLiteral(ZEFA_LOGSERVER)), ZEFA_LOGSERVER);
        // Only the exact value postgresql creates the cluster. With the variable unset or set to
        // something else m_postgres stays null, and startServer leaves the database address as it
        // is.
        if (qEnvironmentVariable("ZEFA_TEST_DATABASE") == QLatin1String("postgresql")) {
            m_postgres = std::make_unique<PostgresCluster>();
            QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error));
        }
    }

    // The logger's upload worker submits a Cabrillo-like log, an ADIF log, a native-log backup
    // and the connection test: each is confirmed, kept byte-exact, and the contest logs are listed.
    void loggerUploadsAreConfirmedAndKept()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server));
        QTemporaryDir work;
        // The macro and the literal are joined at compile time, so ZEFA_TEST_FIXTURES has to end
        // with a slash.
        const QString cabrillo = QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log");
        const QString adif = work.filePath(QStringLiteral("submitlog.tmp"));
        QFile adifFile(adif);
        QVERIFY(adifFile.open(QIODevice::WriteOnly));
        adifFile.write(zoltAdif());
        // Closing writes the buffered bytes to disk. The upload reads the file by its path, so it
        // could otherwise find it empty or cut short.
        adifFile.close();
        const QString native = work.filePath(QStringLiteral("submitzefa.tmp.ZEFA"));
        QFile nativeFile(native);
        QVERIFY(nativeFile.open(QIODevice::WriteOnly));
        nativeFile.write("{\n  \"config\": {}\n}");
        nativeFile.close();

        QCOMPARE(runUpload(cabrillo, QStringLiteral("OE1ABC"), server.url(QStringLiteral("/cgi-bin/upload.cgi"))), success);
        QCOMPARE(runUpload(adif, QStringLiteral("OE3XYZ"), server.url(QStringLiteral("/cgi-bin/upload.cgi"))), success);
        // The backup goes to an address of its own; the row for it must come out as kind native,
        // while the logs sent to upload.cgi come out as kind log.
        QCOMPARE(runUpload(native, QStringLiteral("OE1ABC"), server.url(QStringLiteral("/cgi-bin/zefafileupload.cgi"))), success);
        // An empty path stands for the connection test. The server is expected to keep the four
        // bytes "Test" for it, as a row of kind test under the call given here.
        QCOMPARE(runUpload(QString(), QStringLiteral("TESTCALL"), server.url(QStringLiteral("/cgi-bin/upload.cgi")),
                           work.path() + QLatin1Char('/')),
                 success);

        // Confirmed first, read through by the robot after.
        QTRY_VERIFY_WITH_TIMEOUT(server.inspected(), 30000);
        QString error;
        const QList<ZefaLogServer::Row> rows = server.rows(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 4);
        // Listed in the order of the uploads above, because the rows are compared by position.
        // Adding or moving an upload means changing this list and the fixed indexes below it.
        const QList<QPair<QString, QString>> expected = {
            {Robot::Kind::log, cabrillo}, {Robot::Kind::log, adif}, {Robot::Kind::native, native}, {Robot::Kind::test, QString()}};
        for (int i = 0; i < rows.size(); ++i) {
            // The connection test has no file to read back, so its empty path is replaced by the
            // text it sends.
            const QByteArray sent = expected.at(i).second.isEmpty() ? QByteArray("Test") : readFile(expected.at(i).second);
            QCOMPARE(rows.at(i).kind, expected.at(i).first);
            QCOMPARE(server.storedFile(rows.at(i).id), sent);
            // The digest is worked out again from the bytes sent, so the row and the stored file
            // are each checked against the source and not merely against one another.
            QCOMPARE(rows.at(i).md5.toLatin1(), md5(sent));
        }
        QCOMPARE(rows.at(0).fileName, QStringLiteral("contestlog.log"));
        // The two logs come from different calls, so neither replaces the other and both count.
        QCOMPARE(rows.at(0).status, Robot::Status::current);
        QCOMPARE(rows.at(1).status, Robot::Status::current);
        QCOMPARE(rows.at(3).call, QStringLiteral("TESTCALL"));

        // The list shows the contest logs, not the backup and the test.
        const Reply show = get(m_net, server.url(QStringLiteral("/cgi-bin/show.cgi")));
        QCOMPARE(show.code, 200);
        const QString page = QString::fromUtf8(show.body);
        QVERIFY2(page.contains(QStringLiteral(">OE1ABC</a>")) && page.contains(QStringLiteral(">OE3XYZ</a>")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("TESTCALL")), qPrintable(page));
        // Four rows are in the database, but the backup and the connection test are left out of
        // the count, which leaves 2.
        QVERIFY2(page.contains(QStringLiteral("<p>2 Logs</p>")), qPrintable(page));
        // Contest, category and contacts as the logs name them.
        QVERIFY2(page.contains(QStringLiteral("<td>ZEFA 80/40m</td><td>LOW-POWER SSB</td>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("<td>ZOLT Kurzwelle</td>")), qPrintable(page));
        // The three contacts written by zoltAdif(), counted by the server from the ADIF text.
        QVERIFY2(page.contains(QStringLiteral("<td>3</td>")), qPrintable(page));
        m_net.clearConnectionCache(); // the server waits for idle kept-alive connections
        // Zero is the exit code of an orderly shutdown, so a server that crashed on the way out
        // fails here.
        QCOMPARE(server.stop(), 0);
    }

    // Uploads the server must refuse (and keep nothing of) or keep with their text escaped.
    void badUploads_data()
    {
        // Each row below must supply its values in this column order and with exactly these types.
        // Hence the explicit QByteArray around the literals: a bare literal would be taken as a
        // QString, which Qt Test rejects for a QByteArray column.
        QTest::addColumn<QByteArray>("contentType"); // empty: the logger's form
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("shown"); // on the reply (refused) or the receipt (stored)
        const QByteArray log = readFile(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"));
        // The 32 hex digits give 16 bytes and the filler adds 300, so the block is 316 bytes long.
        // It is built from hex because an ordinary C string would end at its first zero byte.
        const QByteArray garbage = QByteArray::fromHex("00ff13feb7c3a0e2ffff00000d0a2d2d") + QByteArray(300, '\xfe');
        // With a content type given, the content is posted as the raw body and the call and file
        // name are not used. Code 400 goes with kept = false in all rows: a broken form or an
        // unusable call leaves neither a row nor a file.
        QTest::newRow("garbage instead of a form") << QByteArray("application/octet-stream") << QByteArray() << QByteArray()
                                                   << garbage << 400 << false << QString();
        QTest::newRow("form without boundary") << QByteArray("multipart/form-data") << QByteArray() << QByteArray() << garbage
                                               << 400 << false << QString();
        QTest::newRow("HTML in the call") << QByteArray() << QByteArray("<script>alert(1)</script>") << QByteArray("a.log")
                                          << log << 400 << false << QString();
        QTest::newRow("SQL in the call") << QByteArray() << QByteArray("OE1ABC'); DROP TABLE uploads;--") << QByteArray("a.log")
                                         << log << 400 << false << QString();
        QTest::newRow("empty call") << QByteArray() << QByteArray("") << QByteArray("a.log") << log << 400 << false << QString();
        // Code 422 goes with kept = true: the form and the call are fine but the log can't count.
        // The bytes and a row with status refused remain, and the reply gives the reason in
        // German.
        QTest::newRow("empty log") << QByteArray() << QByteArray("OE1ABC") << QByteArray("a.log") << QByteArray() << 422 << true
                                      << QStringLiteral("Die Datei ist leer");
        QTest::newRow("garbage bytes as the log") << QByteArray() << QByteArray("OE1ABC") << QByteArray("submitlog.tmp") << garbage
                                                  << 422 << true << QStringLiteral("Binärdaten");
        QByteArray otherContest = log;
        // Only the contest line changes, so the unknown contest is the sole reason for the
        // refusal. If the fixture spelled its contest differently, nothing would be replaced and
        // the log would be accepted with 200.
        otherContest.replace("CONTEST: ZEFA 80/40m", "CONTEST: CQ-WW-SSB");
        QTest::newRow("log of another contest") << QByteArray() << QByteArray("OE1ABC") << QByteArray("submitlog.tmp")
                                                << otherContest << 422 << true
                                                << QStringLiteral("Unbekannter Wettbewerb „CQ-WW-SSB“");
        // Cuts the log just before its first contact on 7000, so the header and the contacts ahead
        // of it remain while the end line is gone. Such a log still counts: the code is 200, and
        // the missing end line is only remarked on in the receipt.
        const QByteArray truncated = log.left(log.indexOf("QSO:  7000"));
        QTest::newRow("truncated log") << QByteArray() << QByteArray("OE1ABC") << QByteArray("submitlog.tmp") << truncated
                                       << 200 << true << QStringLiteral("END-OF-LOG: fehlt");
        // The call is in small letters on purpose; the stored row must hold it in capitals, so
        // oe1abc becomes OE1ABC. The file name carries markup as well as a single quote, which
        // both the database and the receipt have to take as plain text.
        QTest::newRow("HTML and SQL in the file name")
            << QByteArray() << QByteArray("oe1abc") << QByteArray("<img src=x onerror=alert(1)>'; DELETE FROM uploads;--.log")
            << log << 200 << true << QString();
        // The name is kept in full as text in the row, but it must not decide where the bytes go:
        // the stored file is named after the row's id.
        QTest::newRow("path in the file name") << QByteArray() << QByteArray("OE1ABC") << QByteArray("../../../etc/passwd")
                                               << log << 200 << true << QString();
    }
    void badUploads()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, call);
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(bool, kept);
        QFETCH(QString, shown);
        // Every data row gets a fresh server, which is why the counts below can be exactly 0 or 1.
        ZefaLogServer server;
        QVERIFY(startServer(server));
        QNetworkRequest request(QUrl(server.url(QStringLiteral("/cgi-bin/upload.cgi"))));
        Reply reply;
        if (contentType.isEmpty()) {
            QHttpMultiPart *multi = form(call, fileName, content);
            QNetworkReply *r = m_net.post(request, multi);
            multi->setParent(r);
            reply = finish(r);
        } else {
            request.setRawHeader("Content-Type", contentType);
            reply = finish(m_net.post(request, content));
        }
        // The digest check that follows depends on the code alone. A refused log is kept with 422
        // but must not be confirmed, or the logger would report success for a log that does not
        // count.
        QCOMPARE(reply.code, code);
        // Only a stored upload is confirmed.
        QCOMPARE(Uploadhandler::digestConfirmed(reply.body, md5(content)), code == 200);
        // An accepted upload has its text looked for further down, on the receipt, since remarks
        // on the content come from the robot after the reply.
        if (code != 200)
            QVERIFY2(QString::fromUtf8(reply.body).contains(shown), reply.body.constData());

        // The status is final only once the robot has been through the upload; before that the row
        // could still be pending.
        QTRY_VERIFY_WITH_TIMEOUT(server.inspected(), 30000);
        QString error;
        const QList<ZefaLogServer::Row> rows = server.rows(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Rows and files are counted separately, so a refused form that left a file without a row,
        // or a row without a file, would be noticed.
        QCOMPARE(rows.size(), kept ? 1 : 0);
        QCOMPARE(server.storedFiles().size(), kept ? 1 : 0);
        if (!kept)
            return;
        const ZefaLogServer::Row row = rows.first();
        QCOMPARE(server.storedFiles().first(), row.id);
        QCOMPARE(server.storedFile(row.id), content);
        QCOMPARE(row.fileName, QString::fromUtf8(fileName));
        QCOMPARE(row.call, QString::fromUtf8(call).toUpper());
        QCOMPARE(row.status, code == 200 ? Robot::Status::current : Robot::Status::refused);
        // Whatever came with the upload is shown as text, never as markup.
        const QRegularExpression link(QStringLiteral("receipt\\.cgi\\?id=([0-9a-f-]+)"));
        const Reply list = get(m_net, server.url(QStringLiteral("/cgi-bin/show.cgi")));
        // A refused log is listed too, not only one that counts.
        QVERIFY(list.body.contains(row.id.toUtf8()));
        const Reply receipt = get(m_net, server.url(QStringLiteral("/cgi-bin/receipt.cgi?id=") + row.id));
        QCOMPARE(receipt.code, 200);
        const QString page = QString::fromUtf8(receipt.body);
        // toHtmlEscaped() leaves the single quote as it is, while the receipt writes it as a
        // numeric entity. The expected text gets the same replacement, without which the row with
        // the quoted file name would not be found on the page.
        QVERIFY2(page.contains(QString::fromUtf8(fileName).toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"))),
                 qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("<img")), qPrintable(page));
        if (code == 200)
            QVERIFY2(page.contains(shown), qPrintable(page));
        m_net.clearConnectionCache(); // the server waits for idle kept-alive connections
        QCOMPARE(server.stop(), 0);
    }

    // A later log from the same sender replaces the entry; one from another sender (as the
    // trusted reverse proxy reports it) is held, and the receipt shows the whole history.
    void laterLogsReplaceOrAreHeld()
    {
        ZefaLogServer server;
        // The test connects from the local host, so without this option the forwarded header would
        // not count and all three uploads would seem to come from one sender.
        QVERIFY(startServer(server, {QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1")}));
        const QByteArray log = readFile(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"));
        // The first two senders are the same and the third differs. That gives one replacement and
        // one held log: the statuses end as history, current, held.
        const QList<QByteArray> senders = {"192.0.2.1", "192.0.2.1", "192.0.2.77"};
        QStringList ids;
        for (int i = 0; i < senders.size(); ++i) {
            QNetworkRequest request(QUrl(server.url(QStringLiteral("/cgi-bin/upload.cgi"))));
            // The leading entry is the same in all three requests and only the last one varies.
            // The sender must be taken from the last entry, the one the proxy itself adds; going
            // by the first, the third log would look like the same sender and replace the second.
            request.setRawHeader("X-Forwarded-For", "203.0.113.5, " + senders.at(i));
            // The added digit gives every upload its own digest, so a reply that confirmed an
            // earlier log would not pass.
            const QByteArray content = log + QByteArray::number(i);
            QHttpMultiPart *multi = form("OE1ABC", "submitlog.tmp", content);
            QNetworkReply *r = m_net.post(request, multi);
            multi->setParent(r);
            const Reply reply = finish(r);
            QCOMPARE(reply.code, 200);
            QVERIFY(Uploadhandler::digestConfirmed(reply.body, md5(content)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.inspected(), 30000);
        const QList<ZefaLogServer::Row> rows = server.rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).status, Robot::Status::history);
        QCOMPARE(rows.at(1).status, Robot::Status::current);
        QCOMPARE(rows.at(2).status, Robot::Status::held);

        // The receipt is asked for the held log, yet it must link all three uploads of the call.
        const QString page = QString::fromUtf8(get(m_net, server.url(QStringLiteral("/cgi-bin/receipt.cgi?id=") + rows.at(2).id)).body);
        for (const ZefaLogServer::Row &row : rows)
            QVERIFY2(page.contains(QStringLiteral("receipt.cgi?id=") + row.id), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("von 192.0.2.77")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("zurückgehalten: von einer anderen Absenderadresse als das gewertete Log (192.0.2.1)")),
                 qPrintable(page));
        // The list shows the entry and the held log, not the history.
        const QString list = QString::fromUtf8(get(m_net, server.url(QStringLiteral("/cgi-bin/show.cgi"))).body);
        QVERIFY2(!list.contains(rows.at(0).id) && list.contains(rows.at(1).id) && list.contains(rows.at(2).id), qPrintable(list));

        // The organiser lets the held log count, beside the running server; only a held log
        // can be let through.
        struct Release {
            QString id;
            int exitCode;
            QString says;
        };
        // The order matters, because each command acts on what the one before left. The first
        // makes the held log count, so the second, with the same id, meets a log that is no longer
        // held and exits with 1. The replaced log and an unknown id fail as well, each with its
        // own message.
        const QVector<Release> releases = {
            {rows.at(2).id, 0, QStringLiteral("gilt jetzt")},
            {rows.at(2).id, 1, QStringLiteral("ist nicht zurückgehalten (gewertet)")},
            {rows.at(0).id, 1, QStringLiteral("ist nicht zurückgehalten (früherer Stand)")},
            {QStringLiteral("no-such-id"), 1, QStringLiteral("keine Einsendung no-such-id")},
        };
        for (const Release &r : releases) {
            QByteArray out;
            QCOMPARE(server.runCommand({QStringLiteral("release"), r.id}, &out), r.exitCode);
            QVERIFY2(QString::fromUtf8(out).contains(r.says), out.constData());
        }
        QStringList statuses;
        for (const ZefaLogServer::Row &row : server.rows())
            statuses << row.status;
        // Releasing the third log moved the second from current to history, so again just one log
        // of the call counts.
        QCOMPARE(statuses, QStringList({Robot::Status::history, Robot::Status::history, Robot::Status::current}));
        const QString receipt = QString::fromUtf8(get(m_net, server.url(QStringLiteral("/cgi-bin/receipt.cgi?id=") + rows.at(2).id)).body);
        QVERIFY2(receipt.contains(QStringLiteral("vom Veranstalter freigegeben")), qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("Einsendung <code>%1</code>").arg(rows.at(2).id)), qPrintable(receipt));
    }

    // The organiser's check runs beside the server on the logs that count, and the server
    // publishes the results and the check reports.
    void checkPublishesResults()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server));
        const QString url = server.url(QStringLiteral("/cgi-bin/upload.cgi"));
        QTemporaryDir work;
        const QString other = work.filePath(QStringLiteral("submitlog.tmp"));
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("START-OF-LOG: 3.0\nCALLSIGN: OE3XYZ\nCATEGORY-OPERATOR: SINGLE-OP\nCATEGORY: LOW-POWER CW\n"
                "CONTEST: ZEFA 80/40m\nLOCATION: L3\n"
                "QSO:  3500 CW 2024-09-07 0530 1 OE3XYZ         599 L3 OE1ABC/P       599 W1\nEND-OF-LOG:\n");
        f.close();
        // Submitted as OE1ABC/P, the call that the other log names in its contact and that the
        // results must show.
        QCOMPARE(runUpload(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"), QStringLiteral("OE1ABC/P"), url), success);
        QCOMPARE(runUpload(other, QStringLiteral("OE3XYZ"), url), success);
        QTRY_VERIFY_WITH_TIMEOUT(server.inspected(), 30000);

        QByteArray out;
        // The exit codes tell the cases apart: 2 for a command without its contest, 1 for a
        // contest that is not known, 0 for a finished check.
        QCOMPARE(server.runCommand({QStringLiteral("check")}, &out), 2); // no contest named
        QCOMPARE(server.runCommand({QStringLiteral("check"), QStringLiteral("--contest"), QStringLiteral("CQ WW")}, &out), 1);
        QVERIFY2(QString::fromUtf8(out).contains(QStringLiteral("Unbekannter Wettbewerb „CQ WW“")), out.constData());
        QCOMPARE(server.runCommand({QStringLiteral("check"), QStringLiteral("--contest"), QStringLiteral("ZEFA 80/40m")}, &out), 0);
        QVERIFY2(out.contains("2 Logs geprüft"), out.constData());

        // The contest name contains a slash and so can't serve as a folder name. The test takes
        // the name from the same function as the program, so the two can't drift apart.
        const QString base = QStringLiteral("/results/") + LogCheck::fileNameOf(QStringLiteral("ZEFA 80/40m"));
        const Reply results = get(m_net, server.url(base + QStringLiteral("/ergebnisse.html")));
        QCOMPARE(results.code, 200);
        QVERIFY2(results.body.contains("OE1ABC/P") && results.body.contains("OE3XYZ"), results.body.constData());
        const Reply csv = get(m_net, server.url(base + QStringLiteral("/ergebnisse.csv")));
        QCOMPARE(csv.code, 200);
        QVERIFY2(csv.body.contains("OE3XYZ"), csv.body.constData());
        const Reply report = get(m_net, server.url(base + QStringLiteral("/pruefberichte/OE3XYZ.txt")));
        QCOMPARE(report.code, 200);
        const QString reportText = QString::fromUtf8(report.body);
        QVERIFY2(reportText.startsWith(QStringLiteral("Prüfbericht ZEFA 80/40m – OE3XYZ")) &&
                     reportText.contains(QStringLiteral("Zeile 7  2024-09-07 0530  OE1ABC/P")),
                 report.body.constData());
        // Nothing outside the results folder is served.
        QCOMPARE(get(m_net, server.url(QStringLiteral("/results/../logserver.sqlite"))).code, 404);
        m_net.clearConnectionCache();
        QCOMPARE(server.stop(), 0);

        // A log confirmed but not read through yet is named by the check, not silently left out.
        {
            // The server has been stopped, so no robot can read this row before the check does.
            // The store is opened on the same folder and database, and the block ends before the
            // command runs, which closes the store first.
            LogStore store(server.dataDir(), server.databaseUrl);
            QVERIFY2(store.open(), qPrintable(store.error()));
            const QByteArray content = readFile(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"));
            UploadRow row;
            row.kind = Robot::Kind::log;
            row.receivedAt = QDateTime::currentDateTimeUtc();
            row.call = QStringLiteral("OE5ABC");
            row.sender = QStringLiteral("127.0.0.1");
            row.md5 = QString::fromLatin1(md5(content));
            row.fileName = QStringLiteral("contestlog.log");
            row.contest = QStringLiteral("ZEFA 80/40m");
            // Pending is the state of a log between its confirmation and the robot's reading.
            row.status = Robot::Status::pending;
            QString error;
            QVERIFY2(store.store(row, content, &error), qPrintable(error));
        }
        // A waiting log does not make the check fail: the exit code stays 0, the number of checked
        // logs stays 2, and the new row appears only in the notice about logs still to come.
        QCOMPARE(server.runCommand({QStringLiteral("check"), QStringLiteral("--contest"), QStringLiteral("ZEFA 80/40m")}, &out), 0);
        QVERIFY2(out.contains("2 Logs geprüft") &&
                     QString::fromUtf8(out).contains(QStringLiteral("1 Logs werden noch geprüft und fehlen in dieser Auswertung")),
                 out.constData());
    }

    // A body larger than the limit is refused from its announced length, before it is sent.
    void hugeBodyRefusedEarly()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server));
        // A plain socket is used because the length in the header must be larger than what is
        // sent; the network manager would announce the true size of the body.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port);
        QVERIFY(socket.waitForConnected(5000));
        // 100 MiB, that is 104857600 bytes, of which only the 7 bytes of the opening boundary line
        // are ever sent. The answer can therefore rest on the announced length alone.
        const qint64 announced = 100LL * 1024 * 1024;
        socket.write("POST /cgi-bin/upload.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: multipart/form-data; boundary=xyz\r\nContent-Length: " +
                     QByteArray::number(announced) + "\r\n\r\n--xyz\r\n");
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // Stops at the blank line that ends the response header, after about ten seconds, or when
        // the server closes the connection. Each wait lasts a second at most, so the time and the
        // state are looked at again regularly.
        while (!answer.contains("\r\n\r\n") && clock.elapsed() < 10000 && socket.state() == QAbstractSocket::ConnectedState)
            if (socket.waitForReadyRead(1000))
                answer += socket.readAll();
        // The loop also ends when the connection closes, and the last bytes may then still be in
        // the socket's buffer.
        answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        QCOMPARE(server.rows().size(), 0);
        QCOMPARE(server.storedFiles().size(), 0);
    }

    // Each sender address gets a bounded number of uploads and of score posts per minute;
    // the one limit leaves the other alone.
    void uploadsPerMinuteBounded()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server, {QStringLiteral("--uploads-per-minute"), QStringLiteral("3"),
                                     QStringLiteral("--score-posts-per-minute"), QStringLiteral("2")}));
        QList<int> scoreCodes;
        for (int i = 0; i < 3; ++i) {
            QNetworkRequest request(QUrl(server.url(QStringLiteral("/score"))));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
            // The document is incomplete, so a post within the limit gets 400. It uses up the
            // allowance all the same: with a limit of 2 the third post gets 429.
            scoreCodes << finish(m_net.post(request, QByteArray("<dynamicresults/>"))).code;
        }
        QCOMPARE(scoreCodes, QList<int>({400, 400, 429}));
        const QByteArray log = readFile(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"));
        QList<int> codes;
        for (int i = 0; i < 4; ++i) {
            QHttpMultiPart *multi = form("OE1ABC", "submitlog.tmp", log);
            QNetworkReply *r = m_net.post(QNetworkRequest(QUrl(server.url(QStringLiteral("/cgi-bin/zefafileupload.cgi")))), multi);
            multi->setParent(r);
            codes << finish(r).code;
        }
        // The first three uploads pass and the fourth is over the limit. Had the score posts above
        // counted as uploads, the three of them would have used up the allowance and the very
        // first upload would have got 429.
        QCOMPARE(codes, QList<int>({200, 200, 200, 429}));
        // The same log sent three times is kept as three rows; the fourth upload leaves none.
        QCOMPARE(server.rows().size(), 3);
    }

    // Many viewers of the board at once: those that keep their connection open after a reply
    // hold no worker, and a burst of new ones is not turned away; every one is answered within
    // a fraction of the five seconds a held connection would make the others wait.
    void manyViewersAreAnsweredAtOnce()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server));
        // HTTP/1.1 without a Connection header leaves the connection open after the reply, which
        // is the behaviour of the viewers meant here.
        const QByteArray request = "GET /board/data.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Only begins the connections and returns at once. They come up while the event loop runs
        // in the waiting macros below, so all of them are under way together.
        auto open = [&](int n) {
            for (int i = 0; i < n; ++i) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                sockets.back()->connectToHost(QHostAddress::LocalHost, server.port);
            }
        };
        // Looks for the blank line after the response header, so a viewer counts as answered even
        // if part of the body is still to come.
        auto answered = [](QTcpSocket &s) { return s.property("answer").toByteArray().contains("\r\n\r\n"); };
        // One pass over the sockets from the given index, made to be called again and again. The
        // request is written once, marked by the property "asked", and arriving bytes are gathered
        // in "answer". The count starts at zero on each pass because the sockets already answered
        // are counted anew.
        auto ask = [&](size_t from, int *count) {
            *count = 0;
            for (size_t i = from; i < sockets.size(); ++i) {
                QTcpSocket &s = *sockets[i];
                if (s.state() == QAbstractSocket::ConnectedState && !s.property("asked").toBool()) {
                    s.write(request);
                    s.setProperty("asked", true);
                }
                if (s.bytesAvailable() > 0)
                    s.setProperty("answer", s.property("answer").toByteArray() + s.readAll());
                *count += answered(s) ? 1 : 0;
            }
        };
        QElapsedTimer clock;
        clock.start();
        // Forty viewers that keep their sockets open after the reply, then two hundred at once.
        int done = 0;
        open(40);
        // The comma expression makes a pass and then tests its count, each time the macro tries
        // again. The outer brackets are needed, or the comma would split the macro's arguments.
        QTRY_VERIFY_WITH_TIMEOUT((ask(0, &done), done == 40), 10000);
        open(200);
        // Starts at index 40, so the first viewers are not counted again; they stay in the vector
        // with their connections open while the new ones are served.
        QTRY_VERIFY_WITH_TIMEOUT((ask(40, &done), done == 200), 10000);
        // The limit covers both rounds together and stays below the five seconds that waiting for
        // a single held connection would take.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        for (const auto &s : sockets)
            QVERIFY2(s->property("answer").toByteArray().startsWith("HTTP/1.1 200"),
                     s->property("answer").toByteArray().left(200).constData());
    }

    // Far more connections that send nothing than the server has workers: the board and the
    // list of logs are still answered at once.
    void silentConnectionsStallNothing()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server));
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 100; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            silent.back()->connectToHost(QHostAddress::LocalHost, server.port);
        }
        // All hundred connections must stand before the clock starts; otherwise the requests below
        // could be answered before the silent ones are in the server's way.
        for (const auto &s : silent)
            QVERIFY(s->state() == QAbstractSocket::ConnectedState || s->waitForConnected(5000));
        QElapsedTimer clock;
        clock.start();
        // The paths are fetched one after the other, and the two seconds below are for all three
        // together.
        for (const QString &path : {QStringLiteral("/board/data.json"), QStringLiteral("/cgi-bin/show.cgi"),
                                    QStringLiteral("/board")}) {
            const Reply r = get(m_net, server.url(path));
            QVERIFY2(r.code == 200, qPrintable(path));
        }
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    }

    // A score post the board took is on the board again after the server was killed and
    // started anew.
    void scorePostKeptOverARestart()
    {
        ZefaLogServer server;
        QVERIFY(startServer(server));
        // The timestamp is one minute before now, in UTC, so the post is a recent one whenever the
        // test runs.
        const QByteArray post =
            QStringLiteral("<?xml version=\"1.0\"?>\n<dynamicresults><contest>ZEFA 80/40m</contest><call>OE3SCO</call>"
                           "<class ops=\"SINGLE-OP\" mode=\"CW\" power=\"LOW\" bands=\"ALL\" transmitter=\"ONE\" "
                           "assisted=\"NON-ASSISTED\"/><score>321</score><timestamp>%1</timestamp></dynamicresults>")
                .arg(QDateTime::currentDateTimeUtc().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .toUtf8();
        QNetworkRequest request(QUrl(server.url(QStringLiteral("/score"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
        const Reply taken = finish(m_net.post(request, post));
        QVERIFY2(taken.code == 200, taken.body.constData());
        // A killed process can't save anything on its way out, so the post must already have been
        // stored when the reply with 200 was sent.
        server.kill();
        // start() is called directly on the same object, not through startServer, which on
        // PostgreSQL would give the server an empty new database.
        QVERIFY(server.start());
        const Reply board = get(m_net, server.url(QStringLiteral("/board/data.json")));
        QCOMPARE(board.code, 200);
        QJsonObject row;
        for (const QJsonValue &v : QJsonDocument::fromJson(board.body).object().value("stations").toArray())
            if (v.toObject().value("call").toString() == QLatin1String("OE3SCO"))
                row = v.toObject();
        // If the call is not on the board the row stays an empty object and the value is -1, so a
        // lost post can't be taken for a score of 0.
        QCOMPARE(row.value("score").toInt(-1), 321);
    }

    // The server is killed while uploads pour in: after a restart every confirmed upload is
    // there with its file, and nothing is there that was not sent whole; those the robot had
    // not read through at the kill are read through after the restart.
    void killedDuringFlood()
    {
        ZefaLogServer server;
        // Set so high that no upload of the flood is turned away with 429.
        QVERIFY(startServer(server, {QStringLiteral("--uploads-per-minute"), QStringLiteral("100000")}));
        const QByteArray base = readFile(QStringLiteral(ZEFA_TEST_FIXTURES "exports/contestlog.log"));
        // A few hundred kB each, so kills land mid-transfer too, and long enough to read through
        // that the kill finds logs confirmed but not yet read.
        const int firstQso = base.indexOf("QSO:");
        // All the lines from the first contact up to the end line. Repeating this block makes a
        // log long while its header still stands once at the top.
        const QByteArray contacts = base.mid(firstQso, base.indexOf("END-OF-LOG:") - firstQso);
        // The factor has to be the same as in contacts.repeated() below, since the number of
        // contacts in each row is compared with it after the restart.
        const int qsosPerLog = contacts.count("QSO:") * 400;
        QHash<QString, QByteArray> sent;      // call -> content
        // Holds a call only after a reply with code 200 and the right digest; these are the logs
        // that must not be lost.
        QSet<QString> confirmed;
        int inFlight = 0;
        int next = 0;
        bool killed = false;
        const QString url = server.url(QStringLiteral("/cgi-bin/upload.cgi"));
        // Reads the rows from the database each time, so it is asked only after the cheaper
        // conditions in the handler hold.
        auto confirmedPending = [&] {
            for (const ZefaLogServer::Row &row : server.rows())
                if (row.status == Robot::Status::pending && confirmed.contains(row.call))
                    return true;
            return false;
        };
        // A std::function with a name is needed because the finish handler calls it again. The
        // handlers use the counters and sets of this test by reference, so the test waits for
        // inFlight to reach 0 before it goes on.
        std::function<void()> launch = [&] {
            // Each log gets a call of its own, OE0X, OE1X and so on, so no log replaces another
            // and every row can be traced to what was sent.
            const QString call = QStringLiteral("OE%1X").arg(next++);
            // The line with the call makes the contents differ, and with them the digests, so the
            // confirmation of one log can't pass for that of another.
            const QByteArray content =
                base.left(firstQso) + "SOAPBOX: " + call.toUtf8() + "\n" + contacts.repeated(400) + "END-OF-LOG:\n";
            // Noted before the post, because the server may store a log whose reply never arrives.
            sent.insert(call, content);
            QHttpMultiPart *multi = form(call.toUtf8(), "submitlog.tmp", content);
            QNetworkReply *reply = m_net.post(QNetworkRequest(QUrl(url)), multi);
            multi->setParent(reply);
            ++inFlight;
            // The reply, call and content are copied into the handler, since launch() has returned
            // long before the upload finishes.
            connect(reply, &QNetworkReply::finished, this, [&, reply, call, content] {
                --inFlight;
                const QByteArray body = reply->readAll();
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                    Uploadhandler::digestConfirmed(body, md5(content)))
                    confirmed.insert(call);
                reply->deleteLater();
                // Killed right after a confirmation, once a confirmed log is still waiting for
                // the robot (the database says so; a busy machine lets the robot keep up now
                // and then).
                if (!killed && confirmed.size() >= 40 && confirmedPending()) {
                    server.kill();
                    killed = true;
                }
                // Each finished upload starts the next, so the number under way stays level until
                // the kill; after it none is added and the count runs down to 0.
                if (!killed)
                    launch();
            });
        };
        for (int i = 0; i < 6; ++i)
            launch();
        QTRY_VERIFY_WITH_TIMEOUT(killed, 120000);
        QTRY_COMPARE_WITH_TIMEOUT(inFlight, 0, 30000);

        QString error;
        QSet<QString> notReadAtKill;
        // The server is down now, so the set of confirmed but unread logs can't change while it is
        // gathered.
        for (const ZefaLogServer::Row &row : server.rows(&error))
            if (row.status == Robot::Status::pending && confirmed.contains(row.call))
                notReadAtKill.insert(row.call);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Without such a log the restart would have nothing to catch up on, and the checks on the
        // status below would say nothing about it.
        QVERIFY2(!notReadAtKill.isEmpty(), "every confirmed log was read through before the kill");

        QVERIFY(server.start({QStringLiteral("--uploads-per-minute"), QStringLiteral("100000")}));
        QTRY_VERIFY_WITH_TIMEOUT(server.inspected(), 120000);
        const QList<ZefaLogServer::Row> rows = server.rows(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSet<QString> ids;
        QSet<QString> calls;
        // The rows are compared with what was sent, not with what was confirmed: a log stored just
        // before the kill may be there although its reply was lost. That is allowed, but it must
        // be whole.
        for (const ZefaLogServer::Row &row : rows) {
            QVERIFY2(sent.contains(row.call), qPrintable(row.call));
            QCOMPARE(server.storedFile(row.id), sent.value(row.call));
            QCOMPARE(row.md5.toLatin1(), md5(sent.value(row.call)));
            // Read through: each call sent one log, which counts with all its contacts.
            QCOMPARE(row.status, Robot::Status::current);
            QCOMPARE(row.qsos, qsosPerLog);
            ids.insert(row.id);
            calls.insert(row.call);
        }
        // The other direction: every confirmed log must be among the rows.
        for (const QString &call : confirmed)
            QVERIFY2(calls.contains(call), qPrintable(call + QStringLiteral(" was confirmed but is gone")));
        // No stored file without its row.
        const QStringList files = server.storedFiles();
        // Comparing the sets finds both a file left over from a broken upload and a row that has
        // lost its file.
        QCOMPARE(QSet<QString>(files.begin(), files.end()), ids);
        // The restarted server goes on taking uploads.
        const QString file = QDir(server.dir.path()).filePath(QStringLiteral("submitlog.tmp"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(base);
        f.close();
        QCOMPARE(runUpload(file, QStringLiteral("OE9AFTER"), server.url(QStringLiteral("/cgi-bin/upload.cgi"))),
                 success);
    }
};

// Runs the tests with an event loop but no graphical interface, so no display is needed.
QTEST_GUILESS_MAIN(TestLogServer)
#include "tst_logserver.moc"
