// The main window form as the program uses it: the focus order of the entry form and the
// docks, and the monospace fallback of the Consolas fields.
#include "ui/MainWindowForm.h"

#include <QMainWindow>
#include <QtTest>

class TestMainWindowForm : public QObject
{
    Q_OBJECT

    QMainWindow window;
    Ui_MainWindow ui;

private slots:
    void initTestCase()
    {
        ui.setupUi(&window);
        finishMainWindowForm(ui);
    }

    void tabOrder()
    {
        const QList<QWidget *> expected = {
            ui.lineEdit_Othercall, ui.lineEdit_districtdirect, ui.lineEdit_QSORSTR, ui.lineEdit_QSOcomment,
            ui.lineEdit_QSORSTS, ui.pushButton_logQSO, ui.comboBox_QSOband, ui.comboBox_QSOmode,
            ui.comboBox_operator, ui.pushButton_clear, ui.pushButton_Enter_hidden, ui.treeWidget,
            ui.comboBox_QSORSTR, ui.lineEdit_QSO_Filter, ui.comboBox_QSORSTS, ui.listWidget_partialcallsigns,
            ui.pushButton_QSO_Filter_clear, ui.timeQSO, ui.tableWidget_stats_oe, ui.tableWidget_stats,
            ui.tabWidget_statisticsdock, ui.tableWidget_stats_callmultis, ui.pushButton_CW_F1, ui.pushButton_CW_F2,
            ui.pushButton_CW_F3, ui.pushButton_CW_F4, ui.pushButton_CW_F5, ui.pushButton_CW_F6, ui.pushButton_CW_F7,
            ui.pushButton_CWstop, ui.spinBox_CWWPM, ui.comboBox_CW_Run_SNP, ui.lineEdit_CW_message_direkt,
        };
        // Walk the focus chain from the call-sign field and keep the widgets named above;
        // their own inner widgets (the time edit's line edit, ...) sit between them.
        QList<QWidget *> chain;
        QWidget *w = ui.lineEdit_Othercall;
        do {
            if (expected.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != ui.lineEdit_Othercall && chain.size() < expected.size());
        QStringList names, expectedNames;
        for (QWidget *x : chain)
            names << x->objectName();
        for (QWidget *x : expected)
            expectedNames << x->objectName();
        QCOMPARE(names, expectedNames);

        // The partial-call list keeps its place in the chain but never takes the focus.
        QCOMPARE(ui.listWidget_partialcallsigns->focusPolicy(), Qt::NoFocus);
        QCOMPARE(ui.comboBox_QSORSTS->nextInFocusChain(), ui.listWidget_partialcallsigns);
    }

    void consolasFallsBackToMonospace()
    {
        int consolas = 0;
        for (QWidget *w : window.findChildren<QWidget *>()) {
            if (w->font().family() != QLatin1String("Consolas"))
                continue;
            ++consolas;
            QVERIFY2(w->font().styleHint() == QFont::Monospace, qPrintable(w->objectName()));
        }
        QVERIFY(consolas >= 11);
    }
};

QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
