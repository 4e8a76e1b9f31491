#include "core/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ZefaSettings {

QString organisation() { return QStringLiteral("BrisolvaneZEFA"); }
QString application() { return QStringLiteral("BrisolvaneZEFA"); }

ServerAddresses ServerAddresses::defaults()
{
    ServerAddresses a;
    a.logServerURL = QStringLiteral("https://log.zefa-logserver.example");
    a.callListURL = QStringLiteral("https://download.zefa-logserver.example/OeCallList.txt");
    a.versionSourceURL = QStringLiteral("https://download.zefa-logserver.example/version.txt");
    a.repositoryURL = QStringLiteral("https://git.zefa-logserver.example/BrisolvaneZEFA.git");
    a.handbookURL = QStringLiteral("https://www.zefa-logserver.example/handbuch");
    a.contestInfoURL = QStringLiteral("https://www.zefa-logserver.example/ausschreibung");
    return a;
}

ServerAddresses ServerAddresses::read(QSettings &s)
{
    const ServerAddresses d = defaults();
    ServerAddresses a;
    a.logServerURL = s.value(QStringLiteral("LogServerURL"), d.logServerURL).toString();
    a.callListURL = s.value(QStringLiteral("CallListURL"), d.callListURL).toString();
    a.versionSourceURL = s.value(QStringLiteral("VersionSourceURL"), d.versionSourceURL).toString();
    a.repositoryURL = s.value(QStringLiteral("RepositoryURL"), d.repositoryURL).toString();
    a.handbookURL = s.value(QStringLiteral("HandbookURL"), d.handbookURL).toString();
    a.contestInfoURL = s.value(QStringLiteral("ContestInfoURL"), d.contestInfoURL).toString();
    return a;
}

static QString joinUrl(const QString &base, const QString &path)
{
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + path;
}

QString ServerAddresses::uploadEndpoint() const { return joinUrl(logServerURL, QStringLiteral("/cgi-bin/upload.cgi")); }
QString ServerAddresses::showEndpoint() const { return joinUrl(logServerURL, QStringLiteral("/cgi-bin/show.cgi")); }
QString ServerAddresses::nativeUploadEndpoint() const
{
    return joinUrl(logServerURL, QStringLiteral("/cgi-bin/zefafileupload.cgi"));
}

QStringList defaultCwMessages()
{
    return {QStringLiteral("CQ OE; CQ OE $MYCALL"),
            QStringLiteral("RST; $RSTCUT $MYEXCH $MYEXCH"),
            QStringLiteral("TU; TU $MYCALL"),
            QStringLiteral("My Rfz; $MYCALL"),
            QStringLiteral("QSO Rfz; $OTHERCALL"),
            QStringLiteral("AGN NR; AGN NR?"),
            QStringLiteral("?;?"),
            QStringLiteral("UR DE MY; $OTHERCALL DE $MYCALL"),
            QStringLiteral("RST EXCH; $RSTCUT $MYEXCH $MYEXCH"),
            QStringLiteral("QSO Lang; $OTHERCALL DE $MYCALL TU $RSTCUT $MYEXCH $MYEXCH"),
            QStringLiteral("My Rfz; $MYCALL"),
            QStringLiteral("My ref; $MYEXCH"),
            QStringLiteral("AGN; AGN"),
            QStringLiteral("?;?"),
            QStringLiteral("TU CQ OE $MYCALL")};
}

QStringList defaultColourBandList()
{
    return {QStringLiteral("#80FFFF"), QStringLiteral("#AAFF80"), QStringLiteral("#F38C8C"),
            QStringLiteral("#BC53B6"), QStringLiteral("#435BC5")};
}

QStringList defaultWinKeyerSettings()
{
    return {QStringLiteral("COM1"), QStringLiteral("1200"), QStringLiteral("EIGHTBITS"),
            QStringLiteral("STOPBITS_TWO"), QStringLiteral("PARITY_NONE"), QStringLiteral("None")};
}

} // namespace ZefaSettings

QString withTrailingSeparator(const QString &folder)
{
    QString f = QDir::toNativeSeparators(folder);
    if (!f.endsWith(QDir::separator()))
        f += QDir::separator();
    return f;
}

static QStringList stringListValue(const QVariant &v)
{
    if (v.type() == QVariant::StringList || v.type() == QVariant::List)
        return v.toStringList();
    if (v.type() == QVariant::String)
        return QStringList{v.toString()};
    return {};
}

Preferences Preferences::read(QSettings &s, const QString &appdir)
{
    Preferences p;
    p.geometry = s.value(QStringLiteral("geometry")).toByteArray();
    p.windowState = s.value(QStringLiteral("windowState")).toByteArray();
    p.lastAutosaveFile = s.value(QStringLiteral("lastAutosaveFile"), QString()).toString();

    const QString folder = s.value(QStringLiteral("defaultSavefolder"), QString()).toString();
    p.defaultSavefolder = (!folder.isEmpty() && QFileInfo(folder).isDir()) ? withTrailingSeparator(folder)
                                                                           : withTrailingSeparator(appdir);

    const QString font = s.value(QStringLiteral("appFontsize"), QStringLiteral("5")).toString();
    p.appFontsize = (font == QLatin1String("4") || font == QLatin1String("5") || font == QLatin1String("6")
                     || font == QLatin1String("7"))
                        ? font
                        : QStringLiteral("5");

    for (const QString &w : stringListValue(s.value(QStringLiteral("QsoTreeviewHeaderWidthlist")))) {
        bool ok = false;
        const int width = w.toInt(&ok);
        if (!ok) {
            p.QsoTreeviewHeaderWidthlist.clear();
            break;
        }
        p.QsoTreeviewHeaderWidthlist.append(width);
    }

    bool ok = false;
    const int cols = s.value(QStringLiteral("statstableexchcolumns"), 10).toInt(&ok);
    p.statstableexchcolumns = (ok && cols > 0) ? cols : 10;

    p.RST_directentry = s.value(QStringLiteral("RST_directentry"), QStringLiteral("0")).toString();
    p.CAT_AutoEnable = s.value(QStringLiteral("CAT_AutoEnable"), 0).toInt();
    p.CAT_IPv4Adress = s.value(QStringLiteral("CAT_IPv4Adress"), QStringLiteral("127.0.0.1")).toString();
    p.CAT_Port = s.value(QStringLiteral("CAT_Port"), QStringLiteral("12345")).toString();
    p.CW_Keyer_selected = s.value(QStringLiteral("CW_Keyer_selected"), QStringLiteral("flRig")).toString();

    p.CW_WinKeyer_Settings = stringListValue(s.value(QStringLiteral("CW_WinKeyer_Settings")));
    if (p.CW_WinKeyer_Settings.size() != 6)
        p.CW_WinKeyer_Settings = ZefaSettings::defaultWinKeyerSettings();

    const QVariant msgs = s.value(QStringLiteral("CW_Messages_List"));
    p.CW_Messages_List = msgs.isValid() ? stringListValue(msgs) : ZefaSettings::defaultCwMessages();
    while (p.CW_Messages_List.size() < 15)
        p.CW_Messages_List.append(QString());

    p.WinKeyer_AutoEnable = s.value(QStringLiteral("WinKeyer_AutoEnable"), 0).toInt();

    p.ColourBandList = stringListValue(s.value(QStringLiteral("ColourBandList")));
    if (p.ColourBandList.size() != 5)
        p.ColourBandList = ZefaSettings::defaultColourBandList();
    return p;
}
