#pragma once
#include "analysis/cards.h"
#include "analysis/gains.h"
#include "core/state/state.h"
#include "main_screen/handlers/fieldaccess.h"
#include "storefields.h"
#include "main_screen/stats/phases.h"

#include <QTest>
#include <QVariantMap>

// A state whose final fields are set by hand, as a build pass would leave
// them: level 90 against 90 without DEF reduction, base ATK 900 of 2000, crit
// 50 / 100, no mastery, 100 Energy Recharge, no DMG bonus, every resistance 10
// (multiplier 0.9), no team buff, set bonus or weapon passive.
inline MyHomePageState analysisFixture(const QString &character)
{
    MyHomePageState s;
    s.currentcharacter = character;
    s.level = 90;
    s.enemylv = 90;
    s.enemydefdebuff = 0;
    s.basicatk = 900;
    s.allatk = 2000;
    s.lvlhp = 12000;
    s.allHP = 20000;
    s.lvldef = 800;
    s.alldef = 1000;
    s.allCR = 50;
    s.burstCR = 0;
    s.allCD = 100;
    s.allEM = 0;
    s.allER = 100;
    s.bonushealing = 0;
    s.weapon = QStringLiteral("amos");
    s.weaponref = 1;
    s.hunterpassiveOn = false;
    s.engulfinglightningpassive1On = false;
    s.witch4pc = false;
    s.tsuba4pc = false;
    s.echo4pc = false;
    s.shenheepressOn = false;
    s.shenheeholdOn = false;
    s.yunjinqOn = false;
    s.aggravatebaseDMG = 0;
    s.spreadbaseDMG = 0;
    for (double *res : {&s.enemyPhysicalres, &s.enemyPyrores, &s.enemyHydrores, &s.enemyCryores,
                        &s.enemyElectrores, &s.enemyAnemores, &s.enemyGeores, &s.enemyDendrores})
        *res = 0.9;
    for (int *resv : {&s.enemyPhysicalresv, &s.enemyPyroresv, &s.enemyHydroresv, &s.enemyCryoresv,
                      &s.enemyElectroresv, &s.enemyAnemoresv, &s.enemyGeoresv, &s.enemyDendroresv})
        *resv = 10;
    return s;
}

// The fixture with `fields` set, then the character's own attacks as the
// main screen computes them from those fields (the expected damages some
// cards measure against).
inline MyHomePageState analysisState(const QString &character, const QVariantMap &fields)
{
    MyHomePageState s = analysisFixture(character);
    storeFields(s, fields);
    computeCharacterDamage(s);
    return s;
}

// "DMG+4.5%|DMG+2.6%" for a paired row, "DMG+6.8%" for a single one; "" when
// the card has no row with that label.
inline QString rowText(const AnalysisCard &card, const QString &label)
{
    for (const StatGainRow &row : card.rows) {
        if (gainIncrements(row.stat).label != label)
            continue;
        QString text = gainText(QStringLiteral("DMG"), row.left);
        if (row.right)
            text += u'|' + gainText(QStringLiteral("DMG"), *row.right);
        return text;
    }
    return {};
}

// The gains of the card at `index` of the state's dialog.
inline QString cardRowText(const MyHomePageState &s, const QString &label, int index = 0)
{
    const std::vector<AnalysisCard> cards = analysisCards(s);
    if (index >= int(cards.size()))
        return QStringLiteral("<no card>");
    return rowText(cards[std::size_t(index)], label);
}

// One table case per card row: the character, the fields that differ from
// the fixture, the row's label, the expected gain texts and the card.
inline void cardRowColumns()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("card");
}

#define CHECK_CARD_ROW()                                                                  \
    do {                                                                                  \
        QFETCH(QString, character);                                                       \
        QFETCH(QVariantMap, fields);                                                      \
        QFETCH(QString, label);                                                           \
        QFETCH(QString, expected);                                                        \
        QFETCH(int, card);                                                                \
        const MyHomePageState s = analysisState(character, fields);                       \
        QCOMPARE(cardRowText(s, label, card), expected);                                  \
    } while (0)
