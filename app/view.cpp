// View settings, docks, font profiles, help and about.
#include "BrisolvaneZEFA.h"
#include "core/ViewTexts.h"
#include "dialogs/MessageBox.h"
#include "parts/QsoListPanel.h"

#include <QDebug>
#include <QDesktopServices>
#include <QStatusBar>
#include <QScreen>
#include <QStyle>
#include <QUrl>

// Handles the window's appearance: showing and hiding docks, font profiles, the first window size,
// stored layout, and the help and about messages. The dock menu methods go through toggleDock(),
// which keeps each menu tick in step with its dock. The font methods store a profile number in
// prefs and then call UI_Updatefontsize(), which restyles the widgets and refits tables and list.
// UI_Helper_savewindowgeometry() later copies the layout and the profile into the settings.
void BrisolvaneZEFA::toggleDock(QDockWidget *dock, QAction *action)
{
    // isHidden() reports the dock's own state, so a dock inside a minimised window still counts as
    // shown.
    if (dock->isHidden()) {
        dock->show();
        action->setChecked(true);
    } else {
        dock->hide();
        action->setChecked(false);
    }
}

void BrisolvaneZEFA::menu_showmap()
{
    // This must be read before toggleDock(), which reverses the state. The map is redrawn only
    // when the dock is being opened, not when it is closed.
    const bool showing = ui->dockWidget_map->isHidden();
    toggleDock(ui->dockWidget_map, ui->actionMap);
    if (showing) {
        ui->label_map->clear();
        UI_updatemap_dock(QString());
    }
}

void BrisolvaneZEFA::menu_showmapstats() { toggleDock(ui->dockWidget_stats, ui->actionStatsdock); }
void BrisolvaneZEFA::menu_timedock() { toggleDock(ui->dockWidget_clock, ui->actiontimedock); }
void BrisolvaneZEFA::menu_showpartial_widget() { toggleDock(ui->dockWidget_partialcalls, ui->actionPartialDock); }
void BrisolvaneZEFA::menu_cwdock() { toggleDock(ui->dockWidget_CATCW, ui->actionCWdock); }

void BrisolvaneZEFA::UI_Helper_savewindowgeometry()
{
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState());
    // The font methods change only prefs, so the chosen profile reaches the settings here.
    settings.setValue(QStringLiteral("appFontsize"), prefs.appFontsize);
    const QList<int> widths = qsoList->columnWidths();
    QStringList stored;
    // The settings hold the widths as text while prefs keeps the numbers: 80 and 120 are stored as
    // "80" and "120".
    for (int width : widths)
        stored << QString::number(width);
    prefs.QsoTreeviewHeaderWidthlist = widths;
    settings.setValue(QStringLiteral("QsoTreeviewHeaderWidthlist"), stored);
    settings.setValue(QStringLiteral("statstableexchcolumns"), prefs.statstableexchcolumns);
    settings.setValue(QStringLiteral("RST_directentry"), prefs.RST_directentry);
}

void BrisolvaneZEFA::UI_Setfontsizesmall()
{
    prefs.appFontsize = QStringLiteral("4");
    UI_Updatefontsize();
}

void BrisolvaneZEFA::UI_Setfontsizenormal()
{
    prefs.appFontsize = QStringLiteral("5");
    UI_Updatefontsize();
}

void BrisolvaneZEFA::UI_Setfontsizebig()
{
    prefs.appFontsize = QStringLiteral("6");
    UI_Updatefontsize();
}

void BrisolvaneZEFA::UI_Setfontsizegiant()
{
    prefs.appFontsize = QStringLiteral("7");
    UI_Updatefontsize();
}

void BrisolvaneZEFA::UI_Updatefontsize()
{
    const QString profile = prefs.appFontsize;
    const QString sheet = ViewTexts::profileSheet(profile);
    // A profile without a sheet leaves styles and menu ticks as they are, but the tables and the
    // list are still refitted below.
    if (!sheet.isEmpty()) {
        // Profile "5" is the normal size and brings back defaultstylesheet; its own sheet serves
        // only to pass the test above.
        setStyleSheet(profile == QLatin1String("5") ? defaultstylesheet : sheet);
        ui->label_clockdock->setStyleSheet(ViewTexts::bigLabelSheet(profile));
        ui->label_my_exec->setStyleSheet(ViewTexts::bigLabelSheet(profile));
        ui->label_multicalls->setStyleSheet(ViewTexts::multicallsLabelSheet(profile));
        ui->treeWidget->setStyleSheet(ViewTexts::listViewSheet(profile));
        ui->actionfontsmall->setChecked(profile == QLatin1String("4"));
        ui->actionfontnormal->setChecked(profile == QLatin1String("5"));
        ui->actionfontbig->setChecked(profile == QLatin1String("6"));
        ui->actionfontgiant->setChecked(profile == QLatin1String("7"));
    }
    // Column and row sizes depend on the font, so this runs after the style sheets are set. The
    // table heights are adjusted afterwards because they build on the new row sizes.
    for (QTableWidget *t : {ui->tableWidget_stats, ui->tableWidget_stats_oe, ui->tableWidget_stats_callmultis}) {
        t->resizeColumnsToContents();
        t->resizeRowsToContents();
    }
    UI_adjust_height_statstables();
    qsoList->fitColumnsToProfile();
    repaint();
}

void BrisolvaneZEFA::fitFirstSizeToScreen()
{
    const QScreen *shownOn = screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    // The window system's frame is known only once the window is shown; until then the
    // style's title bar stands for it, with a border of a few pixels all round.
    const int border = qMax(4, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // The order is left, top, right, bottom. With a style frame width of 1 and a title bar of 24,
    // border becomes 4 and the margins are 4, 28, 4 and 4.
    const QMargins frame(border, title + border, border, border);
    const QSize fitted = ViewTexts::firstWindowSize(size(), minimumSize(), available.size(), frame);
    // A window that already fits keeps both its size and its position.
    if (fitted == size())
        return;
    qInfo().noquote() << QStringLiteral("Window %1x%2 does not fit the screen's %3x%4: opened at %5x%6")
                             .arg(width()).arg(height()).arg(available.width()).arg(available.height())
                             .arg(fitted.width()).arg(fitted.height());
    resize(fitted);
    // The available area need not start at 0,0: with a 30 pixel panel along the top of the screen,
    // the window is placed below it.
    move(available.topLeft());
}

void BrisolvaneZEFA::menu_view_dockallwindows()
{
    // Only the floating state changes; a hidden dock stays hidden.
    for (QDockWidget *d : {ui->dockWidget_map, ui->dockWidget_stats, ui->dockWidget_clock, ui->dockWidget_partialcalls,
                           ui->dockWidget_CATCW})
        d->setFloating(false);
    qInfo() << "UI - dock in all windows called";
}

void BrisolvaneZEFA::UI_Helper_dockwind_status()
{
    // Docks can also change without toggleDock(), for example through their own close button, so
    // the ticks are taken afresh from the docks.
    ui->actionMap->setChecked(!ui->dockWidget_map->isHidden());
    ui->actiontimedock->setChecked(!ui->dockWidget_clock->isHidden());
    ui->actionStatsdock->setChecked(!ui->dockWidget_stats->isHidden());
    ui->actionPartialDock->setChecked(!ui->dockWidget_partialcalls->isHidden());
    ui->actionCWdock->setChecked(!ui->dockWidget_CATCW->isHidden());
}

void BrisolvaneZEFA::menu_showhelp()
{
    // openUrl() returns false when the address could not be handed to the desktop. The address is
    // then shown for ten seconds, so the operator can open it by hand.
    if (!QDesktopServices::openUrl(QUrl(servers.handbookURL))) {
        qWarning().noquote() << "Opening the handbook failed:" << servers.handbookURL;
        statusBar()->showMessage(QStringLiteral("Handbuch konnte nicht geöffnet werden: ") + servers.handbookURL, 10000);
    }
}

void BrisolvaneZEFA::menu_aboutbox()
{
    MessageBox::information(
        this, QStringLiteral("Über BrisolvaneZEFA"),
        QStringLiteral("BrisolvaneZEFA ") + version() +
            QStringLiteral("\n\nLogprogramm für die ZEFA Notfunkübung und verwandte Bewerbe.\n\n"
                           "Wünsche und Fehlerberichte bitte an das Entwicklerteam über das Projekt-Repository: ") +
            servers.repositoryURL);
}

void BrisolvaneZEFA::Utils_Check_LinuxWindowComposer()
{
#ifdef Q_OS_LINUX
    // Without the variable the session type is unknown, so this is only logged and no dialog
    // appears.
    if (!qEnvironmentVariableIsSet("XDG_SESSION_TYPE")) {
        qCritical() << "XDG_SESSION_TYPE is not set";
        qCritical() << "Error detecting Window manager";
        return;
    }
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE").toUpper();
    // The value was put in capitals above, so "x11" matches here. Any other value, such as
    // "wayland" or "tty", goes on to the warning.
    if (session == QLatin1String("X11"))
        return;
    qCritical() << "Wayland Windowcompositor detected. Please change to X11";
    MessageBox::warning(this, ViewTexts::windowSystemTitle(), ViewTexts::windowSystemText(session), QMessageBox::Ok);
#endif
}
