#pragma once
// The district map: a worker that colours a fresh copy of the contest's SVG template with
// the worked exchange codes, renders it into an image for the map dock and, on request,
// exports the coloured map as SVG or PNG.
#include <QDomDocument>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

class MapUpdater : public QThread
{
    Q_OBJECT
public:
    // Runs on the GUI thread. Copies everything the run needs and parses the template;
    // throws std::runtime_error when the template is missing or not well-formed XML.
    // `exportfilename` is empty for a plain refresh.
    MapUpdater(const QString &mapfilename, const QHash<QString, QStringList> &workeddistrictsdict, int width,
               int height, double ratio, const QString &exportfilename, const QStringList &colourlist,
               QObject *parent = nullptr);

    // The image size for a map dock of `dockWidth` x `dockHeight` pixels: as wide as the
    // dock allows (less 20 pixels), unless the height (less 38 pixels) limits it; both cut
    // to whole numbers.
    static QSize imageSize(int dockWidth, int dockHeight, double ratio);
    // The style of a district worked in one band group or in both.
    static QString districtStyle(const QString &colour);
    // The style of the legend element of one band colour.
    static QString legendStyle(const QString &colour);
    // A chosen export name without an extension gets ".svg".
    static QString exportFileName(const QString &chosen);
    // Width of a PNG export; its height follows from the ratio.
    static constexpr int pngWidth = 1000;
    // The image size after the colouring failed.
    static QSize fallbackSize() { return QSize(400, 200); }

signals:
    void signal(const QImage &image);

protected:
    void run() override;

private:
    // Colours the districts and the legend; returns false when that fails half-way.
    bool applyStyles();
    void styleCodes(const QStringList &codes, int colourIndex, const QHash<QString, QDomElement> &byId,
                    QStringList &missing);
    QImage render(const QByteArray &svg, const QSize &size) const;
    void exportMap(const QByteArray &svg) const;

    QDomDocument m_document;
    QStringList m_codes80;
    QStringList m_codes40;
    QStringList m_codesBoth;
    QSize m_size;
    double m_ratio;
    QString m_exportfilename;
    QStringList m_colours;
};
