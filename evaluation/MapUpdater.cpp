/*
 * Colours an SVG map by setting style attributes in its XML tree, then draws it and, if asked,
 * saves it. The constructor copies the codes and parses the template, so a bad template throws
 * before a thread can be started. run calls applyStyles, serialises the tree once, emits the image
 * made by render and lets exportMap work from the same bytes. Elements are found by id: path_ plus
 * the code for a district, band_ plus the colour index for the legend. Colours 0, 1 and 2 belong
 * to the codes of 80, of 40 and of both.
 */
#include "evaluation/MapUpdater.h"

#include "core/FileSaver.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <stdexcept>

namespace {

QString idPrefixDistrict() { return QStringLiteral("path_"); }
QString idPrefixLegend() { return QStringLiteral("band_"); }

// Every element of the tree that carries an id, the first one in document order winning.
QHash<QString, QDomElement> elementsById(const QDomDocument &document)
{
    // A QDomElement is a handle to a shared node, so setting an attribute on an element from this
    // table changes the document itself.
    QHash<QString, QDomElement> byId;
    QDomNode node = document.documentElement();
    while (!node.isNull()) {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            const QString id = element.attribute(QStringLiteral("id"));
            if (!id.isEmpty() && !byId.contains(id))
                byId.insert(id, element);
        }
        // pre-order walk without recursion
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbs until a node has a next sibling. Above the document the parent is null, which
        // ends the outer loop too.
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }
    return byId;
}

} // namespace

MapUpdater::MapUpdater(const QString &mapfilename, const QHash<QString, QStringList> &workeddistrictsdict, int width,
                       int height, double ratio, const QString &exportfilename, const QStringList &colourlist,
                       QObject *parent)
    : QThread(parent), m_size(width, height), m_ratio(ratio), m_exportfilename(exportfilename), m_colours(colourlist)
{
    if (!workeddistrictsdict.isEmpty()) {
        m_codes80 = workeddistrictsdict.value(QStringLiteral("80"));
        m_codes40 = workeddistrictsdict.value(QStringLiteral("40"));
        // The codes found in both lists are gathered in the order of the 80 list. They stay in
        // their own lists as well.
        const QSet<QString> in40(m_codes40.cbegin(), m_codes40.cend());
        for (const QString &code : qAsConst(m_codes80))
            if (in40.contains(code))
                m_codesBoth.append(code);
    }

    QFile file(mapfilename);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("map template %1 cannot be read: %2").arg(mapfilename, file.errorString()).toStdString());
    QString error;
    int line = 0;
    int column = 0;
    if (!m_document.setContent(&file, &error, &line, &column))
        throw std::runtime_error(QStringLiteral("map template %1 is not well-formed XML (line %2, column %3): %4")
                                     .arg(mapfilename)
                                     .arg(line)
                                     .arg(column)
                                     .arg(error)
                                     .toStdString());
}

QSize MapUpdater::imageSize(int dockWidth, int dockHeight, double ratio)
{
    const double maxwidth = dockWidth - 20;
    const double maxheight = dockHeight - 38;
    double width = maxwidth;
    double height = maxwidth * ratio;
    // With a dock of 420 x 338 the limits are 400 and 300. A ratio of 0.5 gives 400 x 200; a ratio
    // of 1 would need a height of 400, so the height limits it and the result is 300 x 300.
    if (height > maxheight) {
        width = maxheight / ratio;
        height = maxheight;
    }
    return QSize(int(width), int(height));
}

QString MapUpdater::districtStyle(const QString &colour)
{
    return QStringLiteral("fill:") + colour +
           QStringLiteral(";fill-opacity:1;stroke:#ffffff;stroke-width:0.191217;stroke-miterlimit:4;"
                          "stroke-dasharray:none;stroke-opacity:1");
}

QString MapUpdater::legendStyle(const QString &colour)
{
    return QStringLiteral("fill:") + colour + QStringLiteral(";fill-opacity:1;stroke:") + colour +
           QStringLiteral(";stroke-width:2.04413486;stroke-miterlimit:4;stroke-dasharray:none;stroke-opacity:1");
}

QString MapUpdater::exportFileName(const QString &chosen)
{
    // Like a file name's extension everywhere else: the part from the last dot of the file
    // name on, where dots leading the name do not count.
    QString name = QFileInfo(chosen).fileName();
    // A name such as ".map" has no dot left after this and becomes ".map.svg". Only the file name
    // is searched, so a dot in a folder name does not count.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.contains(QLatin1Char('.')))
        return chosen;
    return chosen + QStringLiteral(".svg");
}

void MapUpdater::styleCodes(const QStringList &codes, int colourIndex, const QHash<QString, QDomElement> &byId,
                            QStringList &missing)
{
    // Tested before the colour, so a short colour list matters only to a group that has codes.
    // With two colours and a code worked in both groups, index 2 throws after the first two groups
    // have been coloured.
    if (codes.isEmpty())
        return;
    if (colourIndex >= m_colours.size())
        throw std::out_of_range("no colour for band group " + std::to_string(colourIndex));
    const QString style = districtStyle(m_colours.at(colourIndex));
    for (const QString &code : codes) {
        auto it = byId.constFind(idPrefixDistrict() + code);
        if (it == byId.constEnd()) {
            // A template lacking one code must not leave the districts after it blank.
            if (!missing.contains(code)) {
                missing.append(code);
                qWarning().noquote() << "Map template has no district" << code << "- skipped";
            }
            continue;
        }
        QDomElement element = *it;
        element.setAttribute(QStringLiteral("style"), style);
    }
}

bool MapUpdater::applyStyles()
{
    try {
        const QHash<QString, QDomElement> byId = elementsById(m_document);
        // Shared by the three calls, so a code the template lacks is reported once.
        QStringList missing;
        styleCodes(m_codes80, 0, byId, missing);
        styleCodes(m_codes40, 1, byId, missing);
        // Must come last: these districts have already been given the 80 and the 40 colour, and
        // the style set last wins.
        styleCodes(m_codesBoth, 2, byId, missing);
        for (int i = 0; i < m_colours.size(); ++i) {
            auto it = byId.constFind(idPrefixLegend() + QString::number(i));
            if (it == byId.constEnd())
                continue;
            QDomElement element = *it;
            element.setAttribute(QStringLiteral("style"), legendStyle(m_colours.at(i)));
        }
        return true;
    } catch (const std::exception &e) {
        qInfo() << "Map colouring stopped:" << e.what();
        return false;
    }
}

QImage MapUpdater::render(const QByteArray &svg, const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32);
    // A size of zero or less gives a null image, which a painter cannot draw on.
    if (image.isNull())
        return image;
    // A new QImage has undefined pixels, so it is cleared before anything is drawn or returned.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        qWarning() << "Map template cannot be drawn";
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void MapUpdater::exportMap(const QByteArray &svg) const
{
    qInfo().noquote() << "Exporting " + m_exportfilename;
    QByteArray content;
    if (m_exportfilename.endsWith(QLatin1String(".svg"))) {
        content = svg;
    } else if (m_exportfilename.endsWith(QLatin1String(".png"))) {
        const QImage image = render(svg, QSize(pngWidth, int(pngWidth * m_ratio)));
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        // Encoded in memory first, so a failed encoding leaves the target file untouched. With a
        // ratio of 0.5 the image is 1000 x 500.
        if (!image.save(&buffer, "PNG")) {
            qWarning().noquote() << "Map export to" << m_exportfilename << "failed: PNG encoding";
            return;
        }
    } else {
        return;
    }
    const FileSaver::Result written = FileSaver::writeAtomically(m_exportfilename, content);
    if (!written.ok)
        qWarning().noquote() << "Map export to" << m_exportfilename << "failed:" << written.error;
}

void MapUpdater::run()
{
    QSize size = m_size;
    // False comes from an exception, such as too few colours; a code without a district does not
    // lead here. Styles set before the stop remain in the tree, and the image and the export are
    // still made from it.
    if (!applyStyles()) {
        qWarning() << "Mapupdaterthread- District not found or no QSO to map, creating default map";
        size = fallbackSize();
    }
    const QByteArray svg = m_document.toByteArray(1);

    emit signal(render(svg, size));

    if (!m_exportfilename.isEmpty())
        exportMap(svg);
}
