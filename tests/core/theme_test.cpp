#include "core/theme/themetable.h"
#include "memorypreferences.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("primary"); // empty = fallback theme
        QTest::newRow("0 blue") << 0 << "#2196F3";
        QTest::newRow("12 red") << 12 << "#F44336";
        QTest::newRow("16 light green") << 16 << "#8BC34A";
        QTest::newRow("17 grey") << 17 << "#9E9E9E";
        QTest::newRow("18 fallback") << 18 << "";
        QTest::newRow("-1 fallback") << -1 << "";
    }
    void table()
    {
        QFETCH(int, id);
        QFETCH(QString, primary);
        const Theme t = themeFor(id);
        QCOMPARE(t.primary.has_value(), !primary.isEmpty());
        if (t.primary)
            QCOMPARE(swatchColor(*t.primary, 500), primary);
    }

    // White text and icons on the filled buttons stay readable in every theme,
    // in the theme's own colour family.
    void buttonFillReadable()
    {
        for (int id = -1; id <= kThemeCount; ++id) {
            const QString fill = buttonFill(id);
            const Swatch swatch = themeFor(id).primary.value_or(Swatch::Blue);
            QVERIFY2(contrastRatio(fill, kWhite) >= 4.5,
                     qPrintable(QStringLiteral("theme %1: %2 is %3:1").arg(id).arg(fill).arg(contrastRatio(fill, kWhite))));
            bool ownSwatch = false;
            for (int shade = 500; shade <= 900; shade += 100)
                ownSwatch = ownSwatch || swatchColor(swatch, shade) == fill;
            QVERIFY2(ownSwatch, qPrintable(QStringLiteral("theme %1: %2").arg(id).arg(fill)));
        }
        // The ratio itself: black on white is 21:1, a colour on itself 1:1, and
        // the pale light-green accent under white the fault this guards against.
        QCOMPARE(qRound(contrastRatio(kBlack, kWhite)), 21);
        QCOMPARE(contrastRatio(QStringLiteral("#8BC34A"), QStringLiteral("#8BC34A")), 1.0);
        QVERIFY(contrastRatio(accentColor(Swatch::LightGreen, 200), kWhite) < 1.5);
    }

    void persistence_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" = absent
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << "<none>" << 0;
        QTest::newRow("stored 12") << "12" << 12;
        QTest::newRow("unreadable") << "blue" << 0;
    }
    void persistence()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        MemoryPreferences prefs;
        if (stored != QLatin1String("<none>"))
            prefs.values.insert(QStringLiteral("selectedThemeId"), stored);
        ThemeSwitcher theme(prefs);
        QCOMPARE(theme.themeId(), 0); // before the store answers
        theme.restore();
        QCOMPARE(theme.themeId(), expected);
    }

    void settingStoresAfterSignal()
    {
        MemoryPreferences prefs;
        ThemeSwitcher theme(prefs);
        QString storedAtSignal = QStringLiteral("unset");
        connect(&theme, &ThemeSwitcher::themeChanged, this, [&] {
            storedAtSignal = prefs.values.value(QStringLiteral("selectedThemeId"), QStringLiteral("unset"));
        });
        theme.setThemeId(17);
        QCOMPARE(storedAtSignal, QStringLiteral("unset"));
        QCOMPARE(prefs.values.value(QStringLiteral("selectedThemeId")), QStringLiteral("17"));
        ThemeSwitcher restarted(prefs);
        restarted.restore();
        QCOMPARE(restarted.themeId(), 17);
    }
};

LUMIVANE_TEST(ThemeTest)
#include "theme_test.moc"
