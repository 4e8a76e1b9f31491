/*
 * Drives the full main window to check the district map: contacts are logged through the entry
 * widgets, the map is redrawn by a worker, and the picture is judged by its size and by counting
 * pixels of the band colours. Each test starts in a new environment, calls open to get a window
 * with a floating map dock of known size, and gives up if a check inside open failed. Because
 * drawing finishes later than the call that starts it, the tests wait for the panel to stop being
 * busy before they count pixels. Further tests recolour a band through nested modal dialogs and
 * save the map through the menu action.
 */
#include "BrisolvaneZEFA.h"
#include "parts/EvaluationPanel.h"
#include "dialogs/Dialog_Set_Colours.h"
#include "evaluation/MapUpdater.h"
#include "gui/EvaluationForm.h"
#include "gui/GuiTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Counts exact matches, alpha included, so edge pixels blended with a neighbouring colour are left
// out; callers therefore compare counts with a margin of 50. A null pixmap gives an empty image
// and the result 0.
int pixelsOfColour(const QPixmap &pixmap, const QString &colour)
{
    const QImage image = pixmap.toImage();
    const QColor wanted(colour);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor::fromRgba(image.pixel(x, y)) == wanted;
    return count;
}
} // namespace

class TestMapDock : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::Environment> env;
    std::unique_ptr<BrisolvaneZEFA> w;
    std::unique_ptr<GuiTest::EvaluationForm> form; // the evaluation's widgets, by object name
    GuiTest::EvaluationForm &f() const { return *form; }

    // A failed check in here returns from this function alone, which is why callers ask
    // currentTestFailed before going on. f() may be used only once this has created the form.
    void open()
    {
        w = std::make_unique<BrisolvaneZEFA>();
        form = std::make_unique<GuiTest::EvaluationForm>(w.get());
        QCOMPARE(form->missing, QStringList());
        w->resize(1300, 850);
        QVERIFY(GuiTest::showActive(w.get()));
        QTRY_VERIFY(w->logFiles().reloaded());
        // a floating dock of a known size, whatever room the other docks leave
        f().dockWidget_map->show();
        // Floating comes before the resize, because the main window's layout dictates the size of
        // a docked widget.
        f().dockWidget_map->setFloating(true);
        f().dockWidget_map->resize(700, 420);
        QTRY_COMPARE(f().dockWidget_map->size(), QSize(700, 420));
        QTRY_VERIFY(!w->evaluationPanel().mapBusy());
        // a resize that came while the start-up map was drawn is dropped; draw once more
        w->UI_Update_Statstable();
        QTRY_VERIFY(!w->evaluationPanel().mapBusy());
        QCOMPARE(f().label_map->pixmap(Qt::ReturnByValue).size(), expectedImageSize());
    }

    // Returns without waiting for the map, so a caller that looks at the picture must wait for the
    // worker first.
    void logContact(const QString &call, const QString &band, const QString &exchange)
    {
        w->ui->comboBox_QSOband->setCurrentText(band);
        w->ui->lineEdit_Othercall->setText(call);
        w->ui->lineEdit_districtdirect->setText(exchange);
        w->QSO_Add_new_contact();
    }

    // Computed from the dock's present size, so it has to be called after a resize, not stored
    // before it.
    QSize expectedImageSize() const
    {
        return MapUpdater::imageSize(f().dockWidget_map->width(), f().dockWidget_map->height(),
                                     w->contest.aspectratio);
    }

    // Waits for the map worker started by the last refresh and returns the dock's map.
    QPixmap shownMap()
    {
        // QTRY_VERIFY contains a plain return, which would not compile in a function returning a
        // pixmap; the lambda gives it a void function to leave. After a timeout the pixmap is
        // still returned, but the test counts as failed.
        [&] { QTRY_VERIFY(!w->evaluationPanel().mapBusy()); }();
        return f().label_map->pixmap(Qt::ReturnByValue);
    }

private slots:
    // Runs before each data row too. The Cancel row of colourDialog expects no stored colours,
    // although the OK row before it has saved some.
    void init() { env = std::make_unique<GuiTest::Environment>(); }
    void cleanup() { GuiTest::finish(w, env); }

    void mapFollowsLoggedContacts()
    {
        open();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->contest.mapfilename, env->appdir + "map/ZEFAmap_template_alldist.svg");
        const QStringList colours = w->prefs.ColourBandList;
        const int colour80Before = pixelsOfColour(shownMap(), colours.at(0)); // the legend swatch

        logContact("OE3MAP", "80", "AM");
        QCOMPARE(w->evaluationPanel().workedDistricts().value("80"), QStringList{"AM"});
        QTRY_VERIFY(!w->evaluationPanel().mapBusy());
        QPixmap map = shownMap();
        QVERIFY(!map.isNull());
        QCOMPARE(map.size(), expectedImageSize());
        QVERIFY(map.width() > 200);
        const int colour80 = pixelsOfColour(map, colours.at(0));
        // The legend already shows the colour of 80, so a non-zero count would prove nothing; the
        // count has to grow by more than 50.
        QVERIFY2(colour80 > colour80Before + 50, qPrintable(QString("%1 -> %2").arg(colour80Before).arg(colour80)));
        const int bothBefore = pixelsOfColour(map, colours.at(2));

        // The same district on 40 as well: drawn in the colour of both groups.
        logContact("OE3MAQ", "40", "AM");
        map = shownMap();
        // AM changes from colour 0 to colour 2, so one count must rise while the other falls.
        QVERIFY(pixelsOfColour(map, colours.at(2)) > bothBefore + 50);
        QVERIFY(pixelsOfColour(map, colours.at(0)) < colour80 - 50);

        // Resizing the dock redraws the map at its new size.
        const QSize before = map.size();
        f().dockWidget_map->resize(450, 420);
        // Waits for a changed size first, since the panel may not be busy yet right after the
        // resize and shownMap could then return the old picture.
        QTRY_VERIFY(f().label_map->pixmap(Qt::ReturnByValue).size() != before);
        QTRY_COMPARE(shownMap().size(), expectedImageSize());
        QVERIFY(pixelsOfColour(shownMap(), colours.at(2)) > 50);
    }

    void colourDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void colourDialog()
    {
        open();
        if (QTest::currentTestFailed())
            return;
        QFETCH(bool, accept);
        const QStringList before = w->prefs.ColourBandList;
        QString title;
        QStringList buttonTexts;
        QString bothStyle;
        QColor chooserPreset;
        QColor customColour3;
        QString styleAfterChoice;
        // Registered before the dialog opens, because the call that opens it blocks until it is
        // closed. Values are only collected here and compared afterwards. A modal of another type
        // is closed, so the test fails on a comparison instead of hanging.
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<Dialog_Set_Colours *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            title = dialog->windowTitle();
            for (QPushButton *b : dialog->colourButtons())
                buttonTexts << b->text();
            if (dialog->colourButtons().size() > 2)
                bothStyle = dialog->colourButtons().at(2)->styleSheet();

            // The click on "40" opens the colour chooser and returns after it has closed, so this
            // second handler must be in place before the click.
            GuiTest::onNextModal([&](QWidget *chooser) {
                auto *colourDialog = qobject_cast<QColorDialog *>(chooser);
                if (!colourDialog) {
                    chooser->close();
                    return;
                }
                chooserPreset = colourDialog->currentColor();
                customColour3 = QColorDialog::customColor(3);
                colourDialog->setCurrentColor(QColor("#12ab34"));
                colourDialog->accept();
            });
            if (QAbstractButton *band40 = GuiTest::buttonWithText(dialog, "40")) {
                band40->click();
                styleAfterChoice = band40->styleSheet();
            }
            auto *box = dialog->findChild<QDialogButtonBox *>();
            box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        w->UI_Context_Menu_ChangeColour(QPoint());

        QCOMPARE(title, QString("Farben für Karte und Statistik definieren"));
        QCOMPARE(bothStyle, QString("QPushButton {background : #F38C8C}"));
        QCOMPARE(chooserPreset, QColor("#AAFF80"));
        QCOMPARE(customColour3, QColor("#BC53B6"));
        QCOMPARE(buttonTexts, QStringList({"80", "40", "Beide"}));
        QCOMPARE(styleAfterChoice, QString("QPushButton {background : #12AB34}"));
        QCOMPARE(w->contest.bands, QStringList({"80", "40"}));
        QCOMPARE(w->ui->comboBox_QSOband->count(), 2);
        // The buttons 80, 40 and Beide match list positions 0, 1 and 2, so accepting replaces
        // position 1. Cancel must leave the list as it was, even though the button already showed
        // the new colour.
        QStringList expected = before;
        if (accept)
            expected[1] = "#12AB34";
        QCOMPARE(w->prefs.ColourBandList, expected);
        QSettings s("BrisolvaneZEFA", "BrisolvaneZEFA");
        QCOMPARE(ZefaSettings::value(s, SettingsKey::ColourBandList).toStringList(), accept ? expected : QStringList());
    }

    void saveMapFromMenu_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "karte" << "karte.svg";
        QTest::newRow("png") << "karte.png" << "karte.png";
    }
    void saveMapFromMenu()
    {
        open();
        if (QTest::currentTestFailed())
            return;
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        logContact("OE3MAP", "80", "AM");
        QTRY_VERIFY(!w->evaluationPanel().mapBusy());

        const QString path = env->workdir + chosen;
        // The file name must be set before the action is triggered, because the dialog is answered
        // during the trigger.
        FileDialog::setNextFileName(path);
        w->ui->actionSaveMapImage->trigger();
        QCOMPARE(FileDialog::shown(), QStringList({"Karte abspeichern | Kartengrafik (*.svg);;Kartengrafik (*.png)"}));

        const QString target = env->workdir + written;
        QTRY_VERIFY(QFile::exists(target));
        // The file can exist before it is completely written, so reading waits until the worker
        // has ended.
        QTRY_VERIFY(!w->evaluationPanel().mapWorkerAlive());
        if (written.endsWith(".png")) {
            QImage png;
            QVERIFY(png.load(target));
            // The PNG has its own fixed size, unrelated to the 700 by 420 dock.
            QCOMPARE(png.size(), QSize(1000, 524));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray svg = file.readAll();
            QVERIFY(svg.contains("id=\"path_AM\""));
            QVERIFY(svg.contains("fill:" + w->prefs.ColourBandList.at(0).toUtf8() + ";fill-opacity:1;stroke:#ffffff"));
        }
    }
};

QTEST_MAIN(TestMapDock)
#include "tst_mapdock.moc"
