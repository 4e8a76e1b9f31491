// The district map dock.
#include "BrisolvaneZEFA.h"
#include "dialogs/MessageBox.h"

#include "dialogs/Dialog_Set_Colours.h"
#include "evaluation/MapUpdater.h"

#include <QDebug>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <exception>

void BrisolvaneZEFA::UI_updatemap_dock(const QString &mapsavefilename)
{
    const QSize size = MapUpdater::imageSize(ui->dockWidget_map->width(), ui->dockWidget_map->height(),
                                             contest.aspectratio);
    if (UI_update_lock_map) {
        if (!mapsavefilename.isEmpty())
            qInfo().noquote() << "Map busy, not exported:" << mapsavefilename;
        return;
    }
    try {
        auto *worker = new MapUpdater(contest.mapfilename, workeddistrictsdict, size.width(), size.height(),
                                      contest.aspectratio, mapsavefilename, colourlist, this);
        connect(worker, &MapUpdater::signal, this, &BrisolvaneZEFA::UI_Signal_Ret_Updatemap, Qt::QueuedConnection);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        mapthread = worker;
        mapthreadTemplate = contest.mapfilename;
        mapthreadCreated = true;
        UI_update_lock_map = true;
        worker->start();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Mapthread creation exception" << e.what();
        UI_update_lock_map = false;
    }
}

void BrisolvaneZEFA::UI_Signal_Ret_Updatemap(const QImage &image)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull())
        qWarning() << "Update of map failed. Timing or high CPU load" << "empty map image" << image.size();
    else
        ui->label_map->setPixmap(pixmap);
    if (!pixmap.isNull() && mapDrawnFrom != mapthreadTemplate) {
        mapDrawnFrom = mapthreadTemplate;
        qInfo().noquote() << QStringLiteral("District map drawn from %1 (%2 x %3)")
                                 .arg(mapDrawnFrom)
                                 .arg(image.width())
                                 .arg(image.height());
    }
    UI_update_lock_map = false;
}

void BrisolvaneZEFA::mapDockResized()
{
    if (UI_update_lock_map)
        return;
    if (!mapthreadCreated) {
        qWarning() << "Map dock resized before the first map render";
        qWarning() << "Startup timing delay. Eventhandler firing during startup. No big issue";
        return;
    }
    if (mapthread && mapthread->isRunning())
        return;
    UI_updatemap_dock(QString());
}

void BrisolvaneZEFA::menu_savemapfile()
{
    QString name = FileDialog::getSaveFileName(nullptr, QStringLiteral("Karte abspeichern"), prefs.defaultSavefolder,
                                                QStringLiteral("Kartengrafik (*.svg);;Kartengrafik (*.png)"));
    if (!name.isEmpty())
        name = MapUpdater::exportFileName(name);
    qInfo().noquote() << "Saving map svg to filename: " + name;
    if (!name.isEmpty())
        UI_updatemap_dock(name);
}

void BrisolvaneZEFA::UI_Contextmenu_MapDock(const QPoint &pos)
{
    QMenu menu(this);
    QAction *colours = menu.addAction(QStringLiteral("Farben ändern..."));
    QAction *save = menu.addAction(QStringLiteral("Kartengrafik speichern ..."));
    QAction *chosen = menu.exec(ui->label_map->mapToGlobal(pos));
    if (chosen == colours)
        UI_Context_Menu_ChangeColour(pos);
    else if (chosen == save)
        menu_savemapfile();
}

void BrisolvaneZEFA::UI_Context_Menu_ChangeColour(const QPoint &)
{
    Dialog_Set_Colours dialog(contest.bands, colourlist, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    colourlist = dialog.colours();
    ZefaSettings::setValue(settings, SettingsKey::ColourBandList, colourlist);
    showEvaluationAgain();
}
