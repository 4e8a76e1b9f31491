#pragma once
// The main window for the tests of the radio and keyer links: a fresh environment with the
// given settings stored first, the band table's remembered frequencies forgotten, the window
// shown and active and its autosave read, every hour of the day inside the contest times;
// `form` gets the window's widgets that the tests use.
#include "BrisolvaneZEFA.h"
#include "gui/GuiTestSupport.h"
#include "gui/RadioForm.h"
#include "parts/RadioPanel.h"
#include "contest/UtilParameters.h"

#include <QComboBox>
#include <QHash>
#include <QSettings>
#include <QVariant>
#include <QtTest>
#include <memory>

namespace GuiTest {

inline void startRadioWindow(std::unique_ptr<Environment> &env, std::unique_ptr<BrisolvaneZEFA> &w,
                             const QHash<QString, QVariant> &prefs, std::unique_ptr<RadioForm> &form)
{
    form.reset();
    env = std::make_unique<Environment>();
    {
        QSettings s(QStringLiteral("BrisolvaneZEFA"), QStringLiteral("BrisolvaneZEFA"));
        for (auto it = prefs.cbegin(); it != prefs.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    BandTable::shared().resetLastFrequencies();
    w = std::make_unique<BrisolvaneZEFA>();
    form = std::make_unique<RadioForm>(w.get());
    QCOMPARE(form->missing, QStringList());
    QVERIFY(showActive(w.get()));
    QTRY_VERIFY(w->logFiles().reloaded());
    w->contest.contesttimes = {{"0000", "2359"}};
}

// The operator's choice in a box, as the box reports it: the index changes, then activated.
inline void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace GuiTest
