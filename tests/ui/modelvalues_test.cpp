#include "buildactions.h"
#include "core/state/state.h"
#include "eventwaits.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "storefields.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// The state's own record with some keys set to other values: what a paste of
// another set-up brings.
QString recordWith(const MyHomePageState &s, const QVariantMap &changes)
{
    const BuildRecordText own = exportdata(s);
    if (!own.ok())
        return {};
    ordered_json record = ordered_json::parse(own.text->toStdString());
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const std::string key = it.key().toStdString();
        switch (it.value().typeId()) {
        case QMetaType::Bool: record[key] = it.value().toBool(); break;
        case QMetaType::Int: record[key] = it.value().toInt(); break;
        case QMetaType::Double: record[key] = it.value().toDouble(); break;
        default: record[key] = it.value().toString().toStdString(); break;
        }
    }
    return QString::fromStdString(record.dump());
}

// What the control shows of its value: a field's or a label's text, a
// drop-down's shown item, a slider's place on its track (0 at its start, 1 at
// its end, the thumb standing there), a chip's or a check box's tick, a
// choice chip's fill.
QString shownBy(QQuickItem *item, const QString &reader)
{
    if (reader == QLatin1String("text"))
        return item->property("text").toString();
    if (reader == QLatin1String("dropDown"))
        return item->property("displayText").toString();
    if (reader == QLatin1String("slider"))
        return QString::number(item->property("position").toDouble(), 'f', 3);
    if (reader == QLatin1String("chip")) {
        // The tick is drawn only on a chosen chip.
        QQuickItem *check = findNamedItem(item, item->objectName() + QStringLiteral(":check"));
        return check && !seenRect(check).isEmpty() ? QStringLiteral("ticked") : QStringLiteral("plain");
    }
    if (reader == QLatin1String("checkBox"))
        return item->property("checked").toBool() ? QStringLiteral("ticked") : QStringLiteral("plain");
    if (reader == QLatin1String("fill")) // a choice chip shows its choice by its colour alone
        return item->property("color").value<QColor>().name();
    return QStringLiteral("<no reader %1>").arg(reader);
}

} // namespace

// Every kind of control the model can change shows the new value where it
// stands, without a tap: a record applied, or a value set on the model from
// C++ (for fields no record carries), while the control is on screen (its
// delegate kept) moves what the control shows. A control that kept what it
// showed would let the damage be computed from a value nobody sees. Each place
// that binds a control to its row (an options tile, a card, a panel, the
// actions row) has a row of its own.
class ModelValuesTest : public QObject {
    Q_OBJECT

private slots:
    void modelValueReachesTheShownControl_data()
    {
        QTest::addColumn<QVariantMap>("setUp");     // state before (the control shown)
        QTest::addColumn<QString>("open");          // a tile header to tap, or a sub-stat piece's summary
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("inRecord");         // set by a record applied, or else on the model
        QTest::addColumn<QVariantMap>("record");    // keys the record (or the model) changes
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        const QString buffs = QStringLiteral("optionsTile:usualBuffs:header");
        QTest::newRow("number field")
            << QVariantMap{{"bennetqOn", true}} << buffs << "usualBuffs/numberfield:bennetbasicatk" << "text"
            << true << QVariantMap{{"bennetqOn", true}, {"bennetbasicatk", 700}} << "500" << "700";
        QTest::newRow("decimal field")
            << QVariantMap{{"currentcharacter", "diy"}} << "optionsTile:diy:header"
            << "diy/decimalfield:manualnormalatk" << "text"
            << true << QVariantMap{{"character", "diy"}, {"manualnormalatk", 162.5}} << "100" << "162.5";
        QTest::newRow("chip") << QVariantMap{} << buffs << "usualBuffs/flagchip:elegyfortheendbuffOn" << "chip"
                              << true << QVariantMap{{"elegyfortheendbuffOn", true}} << "plain" << "ticked";
        QTest::newRow("drop-down of a tile")
            << QVariantMap{{"elegyfortheendbuffOn", true}} << buffs << "usualBuffs/dropdown:elegyfortheendref"
            << "dropDown" << true << QVariantMap{{"elegyfortheendbuffOn", true}, {"elegyfortheendref", 4}} << "1" << "4";
        QTest::newRow("drop-down of a card") << QVariantMap{} << QString() << "dropdown:artifact4mainstatcat"
                                             << "dropDown" << true << QVariantMap{{"artifact4mainstatcat", 3}} << "Cryo Damage%" << "DEF%";
        QTest::newRow("slider of the weapon box") << QVariantMap{} << QString() << "slider:weaponref" << "slider"
                                << true << QVariantMap{{"weaponref", 4}} << "0.000" << "0.750";
        QTest::newRow("slider's value text") << QVariantMap{} << QString() << "slider:level:label" << "text"
                                             << true << QVariantMap{{"level", 70}} << "Lv: 80" << "Lv: 70";
        QTest::newRow("sub-stat tick") << QVariantMap{} << "summary3" << "subStatCheck:3:3" << "checkBox"
                                       << true << QVariantMap{{"stat3CRpercentOn", true}} << "plain" << "ticked";
        QTest::newRow("sub-stat value") << QVariantMap{} << "summary3" << "subStatLabel:3:3" << "text"
                                        << true << QVariantMap{{"stat3CRpercent", 3.9}} << "Critical Rate%:0.0"
                                        << "Critical Rate%:3.9";
        QTest::newRow("sub-stat slider") << QVariantMap{} << "summary3" << "subStatSlider:3:4" << "slider"
                                         << true << QVariantMap{{"stat3CDpercent", 7.8}} << "0.000" << "0.167";
        QTest::newRow("choice chip")
            << QVariantMap{} << QString() << "weapon/amos/choicechip:amosstack:4" << "fill" << false
            << QVariantMap{{"amosstack", 4}} << "#e0e0e0" << "#bdbdbd";
        QTest::newRow("slider of a tile")
            << QVariantMap{{"currentcharacter", "yoimiya"}} << QString()
            << "yoimiya/slider:tricksofthetroublemakerstack" << "slider" << false
            << QVariantMap{{"tricksofthetroublemakerstack", 4}} << "0.000" << "0.400";
        QTest::newRow("slider of the character card") << QVariantMap{} << QString() << "slider:level" << "slider"
                                                      << true << QVariantMap{{"level", 70}} << "0.889" << "0.778";
        QTest::newRow("slider of an artifact piece") << QVariantMap{} << QString() << "slider:flv" << "slider"
                                                     << true << QVariantMap{{"flv", 8}} << "1.000" << "0.400";
        QTest::newRow("slider of a panel") << QVariantMap{} << QString() << "slider:enemydefinput" << "slider"
                                           << true << QVariantMap{{"enemydefinput", 30}} << "0.000" << "0.300";
        QTest::newRow("drop-down of a panel") << QVariantMap{} << QString() << "dropdown:enemytype" << "dropDown"
                                              << true << QVariantMap{{"enemytype", 10}} << "Hilichurl" << "Cryo Slime";
        QTest::newRow("slider of the actions row")
            << QVariantMap{} << QString() << "slider:damagebarscale" << "slider" << false
            << QVariantMap{{"damagebarscale", 4}} << "1.000" << "0.333";
    }
    void modelValueReachesTheShownControl()
    {
        QFETCH(QVariantMap, setUp);
        QFETCH(QString, open);
        QFETCH(QString, control);
        QFETCH(QString, reader);
        QFETCH(bool, inRecord);
        QFETCH(QVariantMap, record);
        QFETCH(QString, before);
        QFETCH(QString, after);

        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        if (setUp.contains(QStringLiteral("currentcharacter"))) {
            h.page->selectcharacter(setUp.take(QStringLiteral("currentcharacter")).toString());
            QVERIFY(settle());
            QVERIFY(h.buildLaterPanels());
        }
        const int rebuilds = h.page->rebuildCount();
        h.page->setState([&](MyHomePageState &s) { storeFields(s, setUp); });
        QTRY_VERIFY(h.page->rebuildCount() > rebuilds);
        if (open.startsWith(QLatin1String("summary"))) {
            NEED_AS(QObject, summary, h, open);
            QMetaObject::invokeMethod(summary, "tapped");
            NEED_AS(QObject, editor, h, QStringLiteral("subStatEditorDialog"));
            QTRY_VERIFY(editor->property("opened").toBool());
        } else if (!open.isEmpty()) {
            NEED(header, h, open);
            tap(h, header);
        }
        NEED(item, h, control);
        // Read where the player would look: the page scrolled to the control
        // (the rows of an open dialog stand in it), drawn in the window.
        const bool inDialog = open.startsWith(QLatin1String("summary"));
        const auto shown = [&] {
            if (!inDialog)
                scrollPageTo(h, item);
            return seenRect(item).isEmpty() ? QStringLiteral("not in sight") : shownBy(item, reader);
        };
        QTRY_COMPARE(shown(), before);

        if (inRecord) {
            NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
            const QString text = recordWith(h.page->state(), record);
            QVERIFY(!text.isEmpty());
            actions->applyText(text, false);
            QVERIFY2(!h.page->snackVisible(), qPrintable(h.page->snackText()));
        } else {
            h.page->setState([&](MyHomePageState &s) { storeFields(s, record); });
        }
        QTRY_COMPARE(shown(), after);
        // Shown by the control that was there: the row kept its delegate.
        QCOMPARE(h.find<QQuickItem>(control), item);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(ModelValuesTest)
#include "modelvalues_test.moc"
