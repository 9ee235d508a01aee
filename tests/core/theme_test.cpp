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

    // Every text where the theme meets it reads at 4.5:1 in every theme, in
    // the theme's own colour family: white text and icons on the theme's fill
    // (app bars, drawer header, filled and count-down buttons), the theme's
    // text on white (version box, outlined buttons) and the count-down's
    // seconds on their circle.
    void themeTextReadable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("fill");
        const char *fills[kThemeCount] = {
            "#1976D2", "#D32F2F", "#1976D2", "#9C27B0", "#D32F2F", "#1976D2", "#795548", "#2E7D32", "#795548",
            "#9C27B0", "#3F51B5", "#3F51B5", "#D32F2F", "#3F51B5", "#3F51B5", "#3F51B5", "#33691E", "#757575",
        };
        for (int id = 0; id < kThemeCount; ++id)
            QTest::addRow("%d %s", id, qPrintable(swatchName(*themeFor(id).primary))) << id << fills[id];
        QTest::newRow("-1 fallback") << -1 << "#1976D2";
        QTest::newRow("18 fallback") << 18 << "#1976D2";
    }
    void themeTextReadable()
    {
        QFETCH(int, id);
        QFETCH(QString, fill);
        QCOMPARE(themeFill(id), fill);
        const QString text = textOn(fill);
        const struct { const char *what; QString ink, ground; } pairs[] = {
            {"text on the fill", text, fill},
            {"theme text on white", fill, kWhite},
            {"seconds on their circle", fill, text},
        };
        for (const auto &p : pairs)
            QVERIFY2(contrastRatio(p.ink, p.ground) >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                    .arg(QLatin1String(p.what), p.ink, p.ground)
                                    .arg(contrastRatio(p.ink, p.ground))));
        // Its own family: a shade of the primary swatch, and no lighter than
        // the primary itself.
        const Swatch swatch = themeFor(id).primary.value_or(Swatch::Blue);
        bool ownSwatch = false;
        for (int shade = 500; shade <= 900; shade += 100)
            ownSwatch = ownSwatch || swatchColor(swatch, shade) == fill;
        QVERIFY(ownSwatch);
    }

    // White where it reads, else Material's dark text, else black.
    void textOnFill_data()
    {
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("indigo 500") << "#3F51B5" << "#FFFFFF";
        QTest::newRow("blue 700, just") << "#1976D2" << "#FFFFFF";
        QTest::newRow("light green 500") << "#8BC34A" << "#212121";
        QTest::newRow("white") << "#FFFFFF" << "#212121";
        QTest::newRow("mid grey: dark text too faint") << "#777777" << "#000000";
    }
    void textOnFill()
    {
        QFETCH(QString, fill);
        QFETCH(QString, text);
        QCOMPARE(textOn(fill), text);
    }

    void contrastRatioValues()
    {
        // Black on white is 21:1, a colour on itself 1:1; the primaries the
        // app bar once wore under white text: light green 2.1:1, grey 2.7:1.
        QCOMPARE(qRound(contrastRatio(kBlack, kWhite)), 21);
        QCOMPARE(contrastRatio(QStringLiteral("#8BC34A"), QStringLiteral("#8BC34A")), 1.0);
        QCOMPARE(qRound(contrastRatio(QStringLiteral("#8BC34A"), kWhite) * 10), 21);
        QCOMPARE(qRound(contrastRatio(QStringLiteral("#9E9E9E"), kWhite) * 10), 27);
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
