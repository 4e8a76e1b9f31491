/*
 * Checks MapUpdater from its static helpers up to the finished picture. The colouring tests write
 * a small SVG template into a temporary folder, run a worker on it and compare two results: the
 * image the worker emits and the SVG or PNG it exports. Styles are read back from the exported
 * file by element id, while colours are sampled from the image at the known centre of each shape,
 * so the fixture's geometry and the sampling points have to agree. Other tests cover templates
 * that cannot be used, a colour list that is too short, and the shipped template together with the
 * shipped exchange list.
 */
#include "contest/ReferenceLists.h"
#include "evaluation/MapUpdater.h"

#include <QDomDocument>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using ColourIndexById = QMap<QString, int>; // element id -> colour index, -1 for untouched
// QFETCH and addColumn pass values through QVariant, which needs the type registered. The alias is
// required as well, because the comma in QMap<QString, int> would split the macro argument in two.
Q_DECLARE_METATYPE(ColourIndexById)

namespace {

// In the expectations below, index 0 marks a code worked on 80 only, 1 on 40 only and 2 on both.
// The legend swatches use all five entries in order.
const QStringList colours = {"#112233", "#445566", "#778899", "#AABBCC", "#DDEEFF"};
// Lower case, because QColor::name() returns lower case. The template itself writes the same
// colour as #E3E3E3.
const QString neutralFill = "#e3e3e3";

// The style is compared as a whole string, so the order of the properties and the digits of the
// stroke width count too.
QString expectedDistrictStyle(const QString &colour)
{
    return "fill:" + colour +
           ";fill-opacity:1;stroke:#ffffff;stroke-width:0.191217;stroke-miterlimit:4;stroke-dasharray:none;"
           "stroke-opacity:1";
}

// Unlike a district, a swatch gets its stroke in the same colour as its fill.
QString expectedLegendStyle(const QString &colour)
{
    return "fill:" + colour + ";fill-opacity:1;stroke:" + colour +
           ";stroke-width:2.04413486;stroke-miterlimit:4;stroke-dasharray:none;stroke-opacity:1";
}

// A 100 x 50 map: six districts of 20 x 20 in a row, and five legend swatches below them,
// drawn like the shipped templates (districts inherit their neutral fill from the group,
// the swatches carry a style of their own).
QByteArray fixtureSvg(bool withLegend)
{
    // The view box equals the image size the colouring test asks for, so one SVG unit is one pixel
    // there and centreOf() can give plain coordinates.
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"100\" "
                     "height=\"50\" viewBox=\"0 0 100 50\">\n"
                     "<g id=\"districts\" fill=\"#E3E3E3\" stroke=\"#FFFFFF\" stroke-width=\"0.191217\">\n";
    // centreOf() finds a district by its position in an equal list, so both lists must keep the
    // same order. Rectangle i starts at x = i * 16: GU, with i = 3, covers 48 to 64, and the last
    // one ends at 96, which leaves a free strip on the right.
    const char *codes[] = {"AM", "BR", "W1", "GU", "KO", "L"};
    for (int i = 0; i < 6; ++i)
        svg += QStringLiteral("<rect id=\"path_%1\" x=\"%2\" y=\"0\" width=\"16\" height=\"20\"/>\n")
                   .arg(codes[i])
                   .arg(i * 16)
                   .toUtf8();
    svg += "</g>\n";
    if (withLegend) {
        // Swatch i starts at x = 5 + i * 20, so the last one covers 85 to 93. Its black fill
        // stands in a style attribute, which the worker has to replace.
        svg += "<g id=\"legend\">\n";
        for (int i = 0; i < 5; ++i)
            svg += QStringLiteral("<rect id=\"band_%1\" x=\"%2\" y=\"30\" width=\"8\" height=\"8\" "
                                  "style=\"fill:#000000\"/>\n")
                       .arg(i)
                       .arg(5 + i * 20)
                       .toUtf8();
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// Both prefixes, "path_" and "band_", are five characters long, hence mid(5). W1 is entry 2 and
// gives (2 * 16 + 8, 10) = (40, 10); band_3 gives (5 + 60 + 4, 34) = (69, 34).
QPoint centreOf(const QString &id)
{
    static const QStringList codes = {"AM", "BR", "W1", "GU", "KO", "L"};
    if (id.startsWith("path_"))
        return QPoint(codes.indexOf(id.mid(5)) * 16 + 8, 10);
    return QPoint(5 + id.mid(5).toInt() * 20 + 4, 34);
}

void collectIds(const QDomElement &element, QHash<QString, QDomElement> &byId)
{
    if (element.hasAttribute("id"))
        byId.insert(element.attribute("id"), element);
    // Children are visited after their parent, in document order, so if an id occurred twice the
    // later element would replace the earlier one in the hash.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        collectIds(child, byId);
}

QHash<QString, QDomElement> elementsById(const QDomDocument &doc)
{
    QHash<QString, QDomElement> byId;
    collectIds(doc.documentElement(), byId);
    return byId;
}

} // namespace

// One temporary folder serves the whole test object and file names are reused from row to row.
// Tests that check for an output therefore remove the old file first.
class TestMap : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Truncating matters because the same name is written repeatedly with contents of different
    // length. The file is closed when f goes out of scope, so the content is on disk before the
    // caller uses the path.
    QString writeTemplate(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

    // Runs a worker to its end and returns the image it emitted.
    static QImage runWorker(MapUpdater &worker)
    {
        // The spy has to be connected before the thread starts, or a fast worker could emit before
        // anyone listens.
        QSignalSpy spy(&worker, &MapUpdater::signal);
        worker.start();
        // A timeout, a missing signal or a second one gives a null image. Its size matches none of
        // the expected sizes, so the caller's comparison fails.
        if (!worker.wait(30000) || spy.count() != 1)
            return QImage();
        return spy.at(0).at(0).value<QImage>();
    }

private slots:
    void imageSize_data()
    {
        // The expected sizes fit a margin of 20 in width and 38 in height, with fractions cut off.
        // Whichever side runs out first sets the scale, and the other follows from the ratio.
        QTest::addColumn<int>("dockWidth");
        QTest::addColumn<int>("dockHeight");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("expected");
        // 500 - 20 = 480 wide gives 480 * 0.52436 = 251.69, so 251, which is below the 262
        // available.
        QTest::newRow("width limits") << 500 << 300 << 0.52436 << QSize(480, 251);
        // Only 200 - 38 = 162 is left in height, and 162 / 0.52436 = 308.9 gives a width of 308.
        QTest::newRow("height limits") << 500 << 200 << 0.52436 << QSize(308, 162);
        QTest::newRow("locator map") << 500 << 300 << 0.57 << QSize(459, 262);
        QTest::newRow("locator map, wide dock") << 500 << 400 << 0.57 << QSize(480, 273);
        // The boundary case: 200 * 0.5 = 100 is just the height that 138 - 38 leaves.
        QTest::newRow("height exactly fits") << 220 << 138 << 0.5 << QSize(200, 100);
    }
    void imageSize()
    {
        QFETCH(int, dockWidth);
        QFETCH(int, dockHeight);
        QFETCH(double, ratio);
        QFETCH(QSize, expected);
        QCOMPARE(MapUpdater::imageSize(dockWidth, dockHeight, ratio), expected);
    }

    void exportFileName_data()
    {
        // Only a name without an extension gets ".svg". An extension the export does not write is
        // kept as well, and exportFiles() shows that no file results from it.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "/home/op/karte" << "/home/op/karte.svg";
        QTest::newRow("png kept") << "/home/op/karte.png" << "/home/op/karte.png";
        QTest::newRow("svg kept") << "karte.svg" << "karte.svg";
        // The dot belongs to a folder, so looking for a dot in the whole path would wrongly find
        // an extension here.
        QTest::newRow("dot in folder only") << "/home/op/log.2024/karte" << "/home/op/log.2024/karte.svg";
        QTest::newRow("other extension kept") << "karte.txt" << "karte.txt";
    }
    void exportFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QCOMPARE(MapUpdater::exportFileName(chosen), expected);
    }

    // The styles written into the template and what the rendered image shows.
    void colouring_data()
    {
        QTest::addColumn<QStringList>("codes80");
        QTest::addColumn<QStringList>("codes40");
        QTest::addColumn<bool>("legend");
        QTest::addColumn<QStringList>("missing"); // codes the template lacks, warned about
        QTest::addColumn<ColourIndexById>("expected");

        const ColourIndexById legendColoured = {{"band_0", 0}, {"band_1", 1}, {"band_2", 2}, {"band_3", 3}, {"band_4", 4}};
        ColourIndexById groups = legendColoured;
        // AM 80 only, BR both, W1 40 only, GU 80 after a code the template lacks;
        // KO and L (worked on another band only) are in neither list.
        const ColourIndexById districts = {{"path_AM", 0}, {"path_BR", 2}, {"path_W1", 1},
                                           {"path_GU", 0}, {"path_KO", -1}, {"path_L", -1}};
        for (auto it = districts.cbegin(); it != districts.cend(); ++it)
            groups.insert(it.key(), it.value());
        // XX stands between codes that exist, so BR and GU show that a missing code does not stop
        // the ones after it.
        QTest::newRow("groups, both, missing code")
            << QStringList{"AM", "XX", "BR", "GU"} << QStringList{"W1", "BR", "YY"} << true << QStringList{"XX", "YY"}
            << groups;

        // With no contacts the districts must stay untouched, yet the legend is still coloured.
        ColourIndexById empty = legendColoured;
        for (const char *code : {"AM", "BR", "W1", "GU", "KO", "L"})
            empty.insert(QString("path_") + code, -1);
        QTest::newRow("empty log: legend only") << QStringList() << QStringList() << true << QStringList() << empty;

        // No band_ ids are listed, so the check does not look for swatches the template lacks.
        const ColourIndexById noLegend = {{"path_AM", -1}, {"path_BR", 1}, {"path_L", 0}};
        QTest::newRow("template without legend")
            << QStringList{"L"} << QStringList{"BR"} << false << QStringList() << noLegend;
    }
    void colouring()
    {
        QFETCH(QStringList, codes80);
        QFETCH(QStringList, codes40);
        QFETCH(bool, legend);
        QFETCH(QStringList, missing);
        QFETCH(ColourIndexById, expected);

        const QString tmpl = writeTemplate("fixture.svg", fixtureSvg(legend));
        const QString exported = dir.filePath("coloured.svg");
        QFile::remove(exported);
        // For an empty log the hash has no "80" or "40" key at all, which is a different input
        // from two keys with empty lists.
        QHash<QString, QStringList> worked;
        if (!codes80.isEmpty() || !codes40.isEmpty())
            worked = {{"80", codes80}, {"40", codes40}};
        // Has to be announced before the worker runs. QtTest fails the test if an announced
        // message never comes, so this also proves that each missing code is warned about.
        for (const QString &code : missing)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\b" + code + "\\b"));

        MapUpdater worker(tmpl, worked, 100, 50, 0.5, exported, colours);
        const QImage image = runWorker(worker);
        QCOMPARE(image.size(), QSize(100, 50));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        // x = 99 lies right of the last district, which ends at 96, and y = 45 lies below the
        // swatches, which end at 38.
        QCOMPARE(qAlpha(image.pixel(99, 45)), 0); // transparent outside the drawing

        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&file));
        const QHash<QString, QDomElement> byId = elementsById(doc);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString &id = it.key();
            QVERIFY2(byId.contains(id), qPrintable(id));
            const QString style = byId.value(id).attribute("style");
            const QColor pixel = QColor::fromRgba(image.pixel(centreOf(id)));
            // An untouched district must not have gained a style attribute, and its pixel must
            // show the fill inherited from the group.
            if (it.value() < 0) {
                QVERIFY2(style.isEmpty(), qPrintable(id + ": " + style));
                QCOMPARE(pixel.name(), neutralFill);
                continue;
            }
            const QString colour = colours.at(it.value());
            const QString want = id.startsWith("band_") ? expectedLegendStyle(colour) : expectedDistrictStyle(colour);
            QCOMPARE(style, want);
            QCOMPARE(pixel.name(), colour.toLower());
        }
    }

    // Too few colours for a code worked in both groups: the map falls back to a small image.
    void fallbackWhenColouringFails()
    {
        const QString tmpl = writeTemplate("fixture.svg", fixtureSvg(true));
        // BR is worked on both bands and needs colour index 2, but mid(0, 2) below leaves only
        // indexes 0 and 1.
        QTest::ignoreMessage(QtWarningMsg, "Mapupdaterthread- District not found or no QSO to map, creating default map");
        MapUpdater worker(tmpl, {{"80", {"AM", "BR"}}, {"40", {"BR"}}}, 100, 50, 0.5, QString(), colours.mid(0, 2));
        const QImage image = runWorker(worker);
        QCOMPARE(image.size(), MapUpdater::fallbackSize());
        QCOMPARE(image.size(), QSize(400, 200));
    }

    void exportFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // "svg", "png" or "" for no file
        QTest::newRow("svg") << "karte.svg" << "svg";
        QTest::newRow("png") << "karte.png" << "png";
        QTest::newRow("other ending") << "karte.txt" << "";
    }
    void exportFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString tmpl = writeTemplate("fixture.svg", fixtureSvg(true));
        const QString target = dir.filePath(name);
        QFile::remove(target);

        MapUpdater worker(tmpl, {{"80", {"AM"}}, {"40", {}}}, 300, 157, 0.52436, target, colours);
        // runWorker() returns after the thread has ended, so the export is complete, or known to
        // be absent, when it is checked below.
        QCOMPARE(runWorker(worker).size(), QSize(300, 157)); // the dock image as ever

        if (kind.isEmpty()) {
            QVERIFY(!QFile::exists(target));
        } else if (kind == "svg") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QDomDocument doc;
            QVERIFY(doc.setContent(&file));
            QCOMPARE(doc.documentElement().tagName(), QString("svg"));
            QCOMPARE(elementsById(doc).value("path_AM").attribute("style"), expectedDistrictStyle(colours.at(0)));
        } else {
            QImage png;
            QVERIFY(png.load(target, "PNG"));
            // The PNG has its own size, independent of the dock image: 1000 wide and 1000 *
            // 0.52436 = 524.36, cut to 524.
            QCOMPARE(png.size(), QSize(1000, 524));
            QVERIFY(png.hasAlphaChannel());
            QCOMPARE(qAlpha(png.pixel(999, 400)), 0);
        }
    }

    void brokenTemplate_data()
    {
        // QByteArray() is null while QByteArray("") is empty but not null. That difference decides
        // whether the test creates a file.
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not well-formed") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>");
        QTest::newRow("empty file") << QByteArray("");
    }
    void brokenTemplate()
    {
        QFETCH(QByteArray, content);
        const QString path = dir.filePath("broken.svg");
        QFile::remove(path);
        if (!content.isNull())
            writeTemplate("broken.svg", content);
        // The exception comes from the constructor, so the caller learns of a bad template before
        // any thread is started.
        QVERIFY_EXCEPTION_THROWN(MapUpdater(path, {}, 100, 50, 0.5, QString(), colours), std::runtime_error);
    }

    // The shipped template has an element for every code of the shipped exchange list.
    void shippedTemplateColoursEveryDistrict()
    {
        ExchangeList list;
        QVERIFY(readExchangeList(ZEFA_SOURCE_DATA_DIR "contestsettings/ZEFA_40_80.csv", list).ok);
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        QVERIFY(list.size() > 90);
        const QString exported = dir.filePath("alldist.svg");
        MapUpdater worker(ZEFA_SOURCE_DATA_DIR "map/ZEFAmap_template_alldist.svg",
                          {{"80", list.codes()}, {"40", list.codes()}}, 480, 251, 0.52436, exported, colours);
        const QImage image = runWorker(worker);
        QCOMPARE(image.size(), QSize(480, 251));

        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&file));
        const QHash<QString, QDomElement> byId = elementsById(doc);
        // A code without an element yields a null element with an empty style, so it fails here
        // and is named in the message.
        for (const QString &code : list.codes())
            QVERIFY2(byId.value("path_" + code).attribute("style") == expectedDistrictStyle(colours.at(2)),
                     qPrintable(code));

        // Austria in the colour of both groups covers a good part of the image.
        int both = 0;
        // Counts exact matches only, so blended pixels at borders are left out. The limit is 480 *
        // 251 / 5 = 24096 pixels.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                both += QColor::fromRgba(image.pixel(x, y)).name() == colours.at(2).toLower();
        QVERIFY2(both > image.width() * image.height() / 5, qPrintable(QString::number(both)));
    }
};

QTEST_MAIN(TestMap)
#include "tst_map.moc"
