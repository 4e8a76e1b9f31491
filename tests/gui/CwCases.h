#pragma once
// What an operator does with CW in the main window, and the texts every keyer must then
// key, in order: the same cases for each path (flrig, rigctld, WinKeyer).
#include "BrisolvaneZEFA.h"
#include "gui/RadioForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace CwCases {

struct Case {
    const char *name;
    std::function<void(BrisolvaneZEFA &)> act;
    QStringList keyed; // the texts, each keyed with a word space after it
    QString note;      // the status bar afterwards ("" for no particular text)
};

inline void key(BrisolvaneZEFA &w, Qt::Key k)
{
    QLineEdit *call = GuiTest::RadioForm(&w).lineEdit_Othercall;
    call->setFocus();
    QTest::keyClick(call, k);
}

// The keyboard field as a keyboard with umlauts types into it. The field empties itself after
// each word; its clear button then fades out, and Qt's fade animation has no parent: a window
// closed before it ends would leave it behind, so this waits for the fade to end.
inline void type(BrisolvaneZEFA &w, const QStringList &words)
{
    QLineEdit *field = GuiTest::RadioForm(&w).lineEdit_CW_message_direkt;
    for (const QString &word : words)
        field->insert(word + QLatin1Char(' '));
    QCOMPARE(field->text(), QString());
    for (const QToolButton *clear : field->findChildren<QToolButton *>())
        QTRY_VERIFY(clear->isHidden()); // hidden when the fade has ended
}

inline QVector<Case> cases()
{
    return {
        {"keyboard field, word by word", [](BrisolvaneZEFA &w) { type(w, {"cq", "test", "de"}); },
         {"CQ", "TEST", "DE"}, QString()},
        {"macros one after another", [](BrisolvaneZEFA &w) { key(w, Qt::Key_F1); key(w, Qt::Key_F3); },
         {"CQ OE OE0TST", "TU OE0TST"}, QString()},
        {"the typed report",
         [](BrisolvaneZEFA &w) {
             const GuiTest::RadioForm form(&w);
             form.actionRST_directentry->setChecked(true);
             w.UI_Helper_RST_directentry();
             form.lineEdit_QSORSTS->setText("57");
             key(w, Qt::Key_F2);
         },
         {"57 AM AM"}, QString()},
        {"letters mapped, signs refused",
         [](BrisolvaneZEFA &w) {
             w.prefs.CW_Messages_List[0] = QString::fromUtf8("Test; café 5€ gröẞe °C");
             key(w, Qt::Key_F1);
         },
         {"CAFE 5 GROESSE C"}, QString::fromUtf8("nicht sendbar: €, °")},
        {"keyboard field with a sign refused", [](BrisolvaneZEFA &w) { type(w, {QString::fromUtf8("5€"), "73"}); },
         {"5", "73"}, QString::fromUtf8("nicht sendbar: €")},
    };
}

inline void addRows()
{
    QTest::addColumn<int>("index");
    const QVector<Case> all = cases();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).name) << i;
}

} // namespace CwCases
