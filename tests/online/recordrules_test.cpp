/*
 * Checks which build records setbuild takes, which it refuses and what a refusal says. Most cases
 * start from one whole record, the export of changedState(), and swap a single value through
 * withValue, so the outcome hangs on that value. The table-driven tests compare the English
 * sentence word for word, while the translation test gathers the problems of many refusals and
 * looks their texts up in the files under assets/langs. The English text is the key in those
 * tables, so rewording a refusal means changing its row here and its entry in the languages too.
 */
#include "buildrecordfixture.h"
#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "online/buildrecord/buildrecord.h"
#include "online/buildrecord/recordrules.h"
#include "statediff.h"
#include "testregistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// A record is taken only when every value is one the page's own controls
// could have set, and every refusal reads as a sentence of the tables.

namespace {

// Gives the record text of changedState() with one key set to a JSON literal. The literal is
// parsed, not pasted, so it must be valid JSON, and its number type lives through the dump: "80.0"
// stays a decimal and "250" stays a whole number. The rows about wrong number types depend on
// that.
QString withValue(const char *key, const char *json)
{
    ordered_json j = ordered_json::parse(exportdata(changedState()).text->toStdString());
    j[key] = ordered_json::parse(json);
    return QString::fromStdString(j.dump());
}

// Loads one language file as key to text. A file that can't be opened gives an empty table rather
// than a failure here; the translation test then fails at its first lookup.
QHash<QString, QString> table(const QString &lang)
{
    QFile f(sourceDir() + QStringLiteral("/assets/langs/") + lang + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QString> out;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// The lambda holds its own copy of the table, so it can outlive this call. A key with no entry
// comes back as itself, which is how untranslated English would show up in a bar.
Translate translator(const QString &lang)
{
    const QHash<QString, QString> t = table(lang);
    return [t](const QString &key) { return t.value(key, key); };
}

// Collects the distinct marks such as %1 and %2. As a set it ignores order and repeats, so a
// translation may move its values around the sentence but may not drop or add one.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression mark(QStringLiteral("%\\d"));
    QSet<QString> out;
    for (auto it = mark.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

// Texts a player may paste or pick that are no record at all.
struct Foreign {
    const char *name;
    QString text;
    QString message;
};

// Pairs each text with the sentence it must get. Prose, an array and an unrelated object share one
// message, so being valid JSON is not enough to count as a damaged record. The oversized text
// starts like a record and ends in a stray comma, so its size has to be judged before any parse
// failure is reported.
QList<Foreign> foreignTexts()
{
    const QString whole = *exportdata(changedState()).text;
    return {
        {"blank", QStringLiteral("  \n "), QStringLiteral("There is no build record here: the text is empty")},
        {"share link", QStringLiteral("https://lumivane.example/build.html?id=42\n"),
         QStringLiteral("This is the link to a shared build, not the build: open it in a browser, press \"Copy build\" "
                        "there, then paste again")},
        {"other link", QStringLiteral("http://example.org/x"),
         QStringLiteral("This is a web address, not a build record: copy the build itself, then paste again")},
        {"cut short", whole.left(whole.size() / 2),
         QStringLiteral("This build record is cut short or damaged: copy the whole build again")},
        {"prose", QStringLiteral("my ganyu build"),
         QStringLiteral("This text is not a build record: copy a build with Copy Panel or Export Data, then paste again")},
        {"an array", QStringLiteral("[1]"),
         QStringLiteral("This text is not a build record: copy a build with Copy Panel or Export Data, then paste again")},
        {"other JSON", QStringLiteral("{\"a\":1}"),
         QStringLiteral("This text is not a build record: copy a build with Copy Panel or Export Data, then paste again")},
        {"too large", QStringLiteral("{\"character\":\"ganyu\",") + QString(1100000, u' ') + u'}',
         QStringLiteral("This text is far larger than a build record: it is not one")},
    };
}

} // namespace

// The private slots are the tests; Qt Test runs a slot once for each row that the slot of the same
// name ending in _data has added.
class RecordRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Every value a control offers is taken: the rules are no stricter than
    // the page. Each stop of each rule, one at a time, on a whole record.
    void everyControlValueIsTaken()
    {
        const ordered_json base = ordered_json::parse(exportdata(changedState()).text->toStdString());
        for (const RecordValueRule &rule : recordValueRules()) {
            QList<double> values;
            switch (rule.kind) {
            case RecordValueRule::Kind::Values:
                for (int v : rule.values)
                    values << v;
                break;
            // For a span, the two ends stand for what lies between: a bound drawn too tight shows
            // up there first.
            case RecordValueRule::Kind::Range:
            case RecordValueRule::Kind::Digits:
                values << rule.min << rule.max;
                break;
            // A decimal rule has no upper end to try, so 1e6 stands in for a large value, and
            // 12.34 uses the two decimals that are the most allowed.
            case RecordValueRule::Kind::Decimal:
                values << rule.min << 12.34 << 1e6;
                break;
            }
            for (double v : values) {
                ordered_json j = base;
                // The type matters as much as the value. An int is dumped as 6 and a double as
                // 6.0, and the rules refuse a decimal where a whole number belongs and the
                // reverse.
                if (rule.whole)
                    j[rule.key.toStdString()] = int(v);
                else
                    j[rule.key.toStdString()] = v;
                // A fresh state for each value keeps one accepted record from affecting the next.
                MyHomePageState s;
                const SetBuildResult r = setbuild(s, QString::fromStdString(j.dump()), [](int) {});
                QVERIFY2(r.ok, qPrintable(rule.key + QStringLiteral(" = ") + QString::number(v) + u' ' + r.message));
            }
        }
    }

    // The page starts each character from its defaults: a record of any of
    // them is taken back.
    void everyCharactersDefaultsAreTaken()
    {
        // Exports a state in which nothing but the character is set, then reads the text into a
        // second, untouched state. A default outside its own rule would be refused here, with the
        // character named in the failure.
        for (const RosterEntry &entry : CharacterRoster) {
            MyHomePageState s;
            s.currentcharacter = entry.key.toString();
            MyHomePageState t;
            const SetBuildResult r = setbuild(t, *exportdata(s).text, [](int) {});
            QVERIFY2(r.ok, qPrintable(entry.key.toString() + u' ' + r.message));
        }
    }

    // Each number a record holds is bounded by a control, save the few the
    // page never lets a player set.
    void everyNumberOfTheRecordHasARule()
    {
        // Gathers the names of unruled keys instead of stopping at the first, so one run reports
        // them together. Text and on/off keys are passed over, since their checks are not number
        // rules.
        QStringList unruled;
        for (const QString &key : writtenKeys()) {
            // The field is dereferenced unchecked, so a written key must have a field that
            // findField knows.
            const auto kind = findField(fieldOfKey(key))->kind;
            if ((kind == FieldKind::Int || kind == FieldKind::Double) && !recordValueRule(key))
                unruled << key;
        }
        // The list must come out empty: a new Int or Double key fails here by name until
        // recordValueRule covers it.
        QCOMPARE(unruled.join(u' '), QString());
    }

    void valueNoControlHoldsIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message");
        // Puts the key and the literal into the row name, which keeps rows apart when a key comes
        // twice, as level does with 85 and 80.0.
        const auto row = [](const char *key, const char *json, const char *message) {
            QTest::addRow("%s %s", key, json) << QString::fromLatin1(key) << QString::fromLatin1(json)
                                              << QString::fromUtf8(message);
        };
        // Spans are tried just outside either end or well past it: for 0 to 6, both 9 and -1 are
        // refused, and the sentence gives the span.
        row("Constellation", "9", "Constellation 9 is not possible: 0 to 6");
        row("Constellation", "-1", "Constellation -1 is not possible: 0 to 6");
        row("weaponref", "7", "Weapon Refinement 7 is not possible: 1 to 5");
        row("weaponref", "0", "Weapon Refinement 0 is not possible: 1 to 5");
        // Here the control has fixed stops, so 85 is refused although it lies between 80 and 90,
        // and the sentence lists the stops.
        row("level", "85", "Character Lv 85 is not possible: one of 1, 10, 20, 30, 40, 50, 60, 70, 80, 90");
        row("weaponlv", "56", "Weapon Lv 56 is not possible: one of 1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, "
                              "65, 70, 75, 80, 85, 90");
        row("eburstlv", "16", "Elemental Burst Lv 16 is not possible: 1 to 15");
        // For pick lists the sentence does not spell out the choices, as the stored numbers would
        // mean nothing to a player.
        row("artifact3mainstatcat", "42", "Sands Main Stat 42 is not possible: it is none of the choices of its list");
        row("artifact4mainstatcat", "0", "Goblet Main Stat 0 is not possible: it is none of the choices of its list");
        row("cstar", "3", "Circlet Star 3 is not possible: 4 to 5");
        row("glv", "5", "Goblet Lv 5 is not possible: one of 1, 4, 8, 12, 16, 20");
        row("stat2CRpercent", "23.5", "Plume Critical Rate% 23.5 is not possible: 0 to 23.4");
        row("stat4EM", "139", "Goblet Elemental Mastery 139 is not possible: 0 to 138");
        row("stat1hp", "-1", "Flower HP -1 is not possible: 0 to 1794");
        row("enemylv", "-5", "EnemyLv -5 is not possible: 1 to 100");
        row("enemydefinput", "101", "EnemyDefenceDebuff% 101 is not possible: 0 to 100");
        row("enemytype", "114", "Enemytype 114 is not possible: it is none of the choices of its list");
        row("bennetqlv", "14", "Bennet Burst lv 14 is not possible: 1 to 13");
        row("yunjinpartynum", "0", "Party Elemental Types 0 is not possible: 1 to 4");
        row("elegyfortheendref", "6", "Refinement 6 is not possible: 1 to 5");
        row("kazuhaem", "10000", "Kazuha EM 10000 is not possible: 0 to 9999");
        row("manualCRpercent", "100", "Bonus Crit Rate% 100 is not possible: 0 to 99");
        row("manualatk", "-50", "Bonus atk -50 is not possible: 0 to 9999");
        // Open-ended decimals have a lower limit and a limit on digits: -0.5 falls to the first,
        // 1.125 with its three decimals to the second.
        row("manualnormalatk", "-0.5", "Normal Attack DMG% -0.5 is not possible: 0 or more");
        row("manualelementalburst", "1.125", "Elemental Burst DMG% 1.125 is not possible: at most 2 decimals");
        // 3000000000 is past the largest int, 2147483647. It must be refused and quoted whole;
        // squeezed into 32 bits it would read as -1294967296.
        row("stat5EM", "3000000000", "Circlet Elemental Mastery 3000000000 is not possible: 0 to 138");
        // Wrong types are refused even when the value would fit: 80.0 equals the allowed level 80,
        // and 250 lacks only its decimal point. The value is quoted as the record spells it.
        row("level", "80.0", "Character Lv must be a whole number, not 80.0");
        row("stat4hpOn", "1", "Goblet HP must be on or off (true or false), not 1");
        row("bennetbasicatk", "\"500\"", "Bennet Basic atk must be a whole number, not \"500\"");
        row("manualelementalburst", "250", "Elemental Burst DMG% must be a number with a decimal point, not 250");
        row("character", "\"paimon\"", "The character \"paimon\" is not one this calculator knows");
        row("weapon", "\"excalibur\"", "The weapon \"excalibur\" is not one this calculator knows");
        row("artifactBselect", "\"nope\"", "The artifact set \"nope\" is not one this calculator knows");
        // This value is fine by itself. The record already has four Flower sub stats on, so
        // switching on a fifth breaks a rule that spans several keys, and the key reported is
        // still the one changed here.
        row("stat1EMOn", "true", "Flower has 5 sub stats switched on: at most 4 are possible");
    }
    void valueNoControlHoldsIsRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QString, message);
        MyHomePageState s = changedState();
        s.currentcharacter = QStringLiteral("ganyu");
        // Kept to show that a refusal changes nothing: values must be checked before the first one
        // is stored, or a bad late key would leave a half-loaded build.
        const MyHomePageState before = s;
        // -1 is a marker that must survive the call, so a refused record may not set the theme
        // either.
        int theme = -1;
        const SetBuildResult r = setbuild(s, withValue(key.toLatin1().constData(), json.toLatin1().constData()), theme);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(r.key, key);
        QCOMPARE(stateDifferences(before, s).join(u' '), QString());
        QCOMPARE(theme, -1);
    }

    void textThatIsNoRecordSaysWhatItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        for (const Foreign &f : foreignTexts())
            QTest::newRow(f.name) << f.text << f.message;
    }
    void textThatIsNoRecordSaysWhatItIs()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        MyHomePageState s;
        int theme = -1;
        const SetBuildResult r = setbuild(s, text, theme);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        // Parser errors of the JSON library carry "json" in lower case; finding it would mean raw
        // library text had reached the player.
        QVERIFY(!r.message.contains(QLatin1String("json")));
    }

    // Every sentence a refusal can say has its own entry in Chinese and
    // Japanese, with the same places for its values, and the bar reads
    // whole in that language, "Error: " included.
    void everyRefusalIsTranslated()
    {
        // Problems are gathered first from every source below, then checked together per language.
        QList<RecordProblem> problems;
        for (const Foreign &f : foreignTexts()) {
            MyHomePageState s;
            problems << setbuild(s, f.text, [](int) {}).problem;
        }
        // Crosses eleven keys with nine values, 99 tries, so that a key meets both wrong types and
        // wrong amounts: Constellation fails on 9 for its range and on 80.0 for its type. Pairs
        // that happen to fit, such as Constellation 1, are skipped.
        for (const char *key : {"Constellation", "level", "artifact3mainstatcat", "stat1EMOn", "manualnormalatk",
                                "manualelementalburst", "stat4hpOn", "level", "weapon", "character", "artifactAselect"}) {
            for (const char *json : {"9", "85", "-0.5", "1.125", "true", "80.0", "\"x\"", "250", "1"}) {
                MyHomePageState s;
                const SetBuildResult r = setbuild(s, withValue(key, json), [](int) {});
                if (!r.ok)
                    problems << r.problem;
            }
        }
        MyHomePageState missing;
        // A record with one key taken out gives a refusal that no swapped value can reach.
        ordered_json j = ordered_json::parse(exportdata(changedState()).text->toStdString());
        j.erase("stat3EM");
        problems << setbuild(missing, QString::fromStdString(j.dump()), [](int) {}).problem;
        // The export side refuses too: JSON has no way to write a NaN.
        MyHomePageState nan;
        nan.stat2atkpercent = std::nan("");
        problems << exportdata(nan).problem;
        problems << RecordProblem{notTextMessage(), {}} << RecordProblem{unreadableFileMessage(), {}};
        MyHomePageState empty;
        problems << importbuildfile(empty, QByteArray(" \n"), {}).result.problem;

        // Reduces the problems to their distinct sentence patterns, before values are filled in;
        // many tries end in the same pattern.
        QSet<QString> texts;
        for (const RecordProblem &p : problems)
            texts.insert(p.text);
        // Guards the loops below against passing on too little: if the tries stopped being
        // refused, there would be few texts left to check.
        QVERIFY(texts.size() > 20);
        for (const QString &lang : {QStringLiteral("zh"), QStringLiteral("ja")}) {
            const QHash<QString, QString> t = table(lang);
            for (const QString &text : texts) {
                QVERIFY2(t.contains(text), qPrintable(lang + QStringLiteral(": no entry for ") + text));
                // An entry that merely repeats the English counts as untranslated.
                QVERIFY2(t.value(text) != text, qPrintable(lang + QStringLiteral(": left in English: ") + text));
                QCOMPARE(placeholders(t.value(text)), placeholders(text));
            }
            for (const RecordProblem &p : problems) {
                const QString bar = buildErrorText(p, translator(lang));
                QVERIFY2(bar.startsWith(t.value(QStringLiteral("Error: "))), qPrintable(bar));
                // A percent sign left over is a place no value filled. The check also rules out
                // labels with a percent sign of their own in these two languages, so mind that
                // when adding keys above.
                QVERIFY2(!bar.contains(u'%'), qPrintable(bar));
                // "Sands" comes from a setting's label, not from a sentence, so this also catches
                // labels inserted untranslated.
                for (const QString &english : {QStringLiteral("Error"), QStringLiteral("possible"),
                                               QStringLiteral("record"), QStringLiteral("Sands")})
                    QVERIFY2(!bar.contains(english), qPrintable(bar));
            }
        }
    }

    // The setting is named as its control is labelled in the chosen language.
    void theSettingIsNamedInTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("bar");
        // The literals are read as UTF-8, so this source file must stay in that encoding.
        QTest::newRow("zh constellation") << "zh" << "Constellation" << "9" << "错误: 命之座 9 不可能：只能是 0 到 6";
        QTest::newRow("ja sands") << "ja" << "artifact3mainstatcat" << "42"
                                  << "エラー: 時の砂 メインステータス 42 はありえません：選択肢のどれでもありません";
        // Also covers the plain case: a text with no table entry falls back to itself, which in
        // English is the right wording.
        QTest::newRow("en refinement") << "en" << "weaponref" << "7" << "Error: Weapon Refinement 7 is not possible: 1 to 5";
    }
    void theSettingIsNamedInTheLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QString, bar);
        MyHomePageState s;
        const SetBuildResult r = setbuild(s, withValue(key.toLatin1().constData(), json.toLatin1().constData()), [](int) {});
        QCOMPARE(buildErrorText(r.problem, translator(lang)), bar);
    }
};

// The moc include after this line must stay, since a Q_OBJECT class declared in a .cpp gets its
// meta-object from it, and Qt Test finds the slots through that.
LUMIVANE_TEST(RecordRulesTest)
#include "recordrules_test.moc"
