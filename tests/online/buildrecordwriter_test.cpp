/*
 * Checks the text exportdata makes from a page state: its exact bytes, key order and number kinds,
 * and its refusal of numbers JSON cannot hold. The default state is compared with a golden record,
 * the key table with the fixture's list. A changed state is exported, parsed again and matched
 * with the fields by kind and value. The writer records what the fields hold without judging it;
 * range checks belong to the reader.
 */
#include "buildrecordfixture.h"
#include "online/buildrecord/buildrecord.h"
#include "testregistry.h"

#include <QtTest>
#include <cmath>
#include <limits>

class BuildRecordWriterTest : public QObject {
    Q_OBJECT

private slots:
    void defaultStateMatchesGoldenText()
    {
        const QByteArray golden = goldenDefaultRecord();
        // Checks the golden record itself first, so a damaged copy is told apart from a change in
        // the writer.
        QCOMPARE(golden.size(), 3875);
        const BuildRecordText record = exportdata(MyHomePageState{});
        QVERIFY(record.ok());
        QCOMPARE(record.text->toUtf8(), golden);
        // Pins both ends of the record, including the ".0" a whole real must keep at the very end.
        QVERIFY(record.text->startsWith(QLatin1String(R"({"character":"ganyu","level":80,)")));
        QVERIFY(record.text->endsWith(QLatin1String(R"("manualelementalburst":500.0})")));
    }

    void keyTableFollowsTheFormat()
    {
        QStringList keys;
        for (const BuildRecordKey &k : buildRecordKeys())
            keys << k.key.toString();
        // List comparison covers order as well as content, so moving a key in the table fails
        // here.
        QCOMPARE(keys, writtenKeys());
    }

    // A reader gets back the kind of every field: whole reals keep ".0",
    // integers never gain one.
    void kindsSurviveTheText()
    {
        // Whole numbers go into real fields and 3 into an integer field, the cases where the kind
        // could get lost. A switch that is off still has its amount written.
        MyHomePageState s = changedState();
        s.stat1atkpercent = 10;
        s.manualchargedatk = 150;
        s.weaponref = 3;
        s.stat3CRpercentOn = false;
        s.stat3CRpercent = 3.9;
        const QString text = *exportdata(s).text;
        QVERIFY(text.contains(QLatin1String(R"("stat1atkpercent":10.0,)")));
        QVERIFY(text.contains(QLatin1String(R"("manualchargedatk":150.0,)")));
        QVERIFY(text.contains(QLatin1String(R"("weaponref":3,)")));
        QVERIFY(text.contains(QLatin1String(R"("stat3CRpercentOn":false,"stat3CRpercent":3.9,)")));

        const auto j = ordered_json::parse(text.toStdString());
        // The four totals at the end add up to this number: 91 + 70 + 35 + 4 = 200.
        QCOMPARE(j.size(), std::size_t(200));
        // Indexed by the numeric value of FieldKind, so a fifth kind would need a larger array.
        int counts[4] = {};
        for (const QString &key : writtenKeys()) {
            const auto ref = findField(fieldOfKey(key));
            const auto &v = j.at(key.toStdString());
            // The field's own kind selects the check, so an integer written as 3.0 or a real
            // written as 10 fails even though the values are equal.
            switch (ref->kind) {
            case FieldKind::Bool:
                QVERIFY2(v.is_boolean(), qPrintable(key));
                QCOMPARE(v.get<bool>(), *ref->ptr<bool>(s));
                break;
            case FieldKind::Int:
                QVERIFY2(v.is_number_integer(), qPrintable(key));
                QCOMPARE(v.get<int>(), *ref->ptr<int>(s));
                break;
            case FieldKind::Double:
                QVERIFY2(v.is_number_float(), qPrintable(key));
                QCOMPARE(v.get<double>(), *ref->ptr<double>(s));
                break;
            case FieldKind::Text:
                QVERIFY2(v.is_string(), qPrintable(key));
                QCOMPARE(QString::fromStdString(v.get<std::string>()), *ref->ptr<QString>(s));
                break;
            }
            ++counts[int(ref->kind)];
        }
        QCOMPARE(counts[int(FieldKind::Bool)], 91);
        QCOMPARE(counts[int(FieldKind::Int)], 70);
        QCOMPARE(counts[int(FieldKind::Double)], 35);
        QCOMPARE(counts[int(FieldKind::Text)], 4);
    }

    void writesWhatTheFieldsHold()
    {
        MyHomePageState s;
        // The reader refuses 85 as a level, so a written record is not bound to be readable again.
        s.level = 85;        // no breakpoint: written all the same
        s.cons = 9;
        s.weapon = QStringLiteral("bow");
        // The sum is not exactly 0.3 in binary; 17 significant digits are needed to get the same
        // double back.
        s.stat2CDpercent = 0.1 + 0.2;
        const QString text = *exportdata(s).text;
        QVERIFY(text.contains(QLatin1String(R"("level":85,)")));
        QVERIFY(text.contains(QLatin1String(R"("Constellation":9,)")));
        QVERIFY(text.contains(QLatin1String(R"("weapon":"bow",)")));
        QVERIFY(text.contains(QLatin1String(R"("stat2CDpercent":0.30000000000000004,)")));
        // A second export of the same state must not differ.
        QCOMPARE(*exportdata(s).text, text);
    }

    // JSON has no notation for NaN or infinity, so one such field has to stop the whole record.
    void nonFiniteNumberWritesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::newRow("NaN sub stat") << "stat4ERpercent" << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite multiplier") << "manualelementalburst" << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << "stat1atkpercent" << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteNumberWritesNothing()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        MyHomePageState s;
        // The field itself takes the value, which shows that the refusal comes from the export.
        QCOMPARE(setField<double>(s, field, value), FieldResult::Ok);
        const BuildRecordText record = exportdata(s);
        QVERIFY(!record.ok());
        // Named as the player knows the setting.
        QCOMPARE(record.problem.args.value(0), recordKeyName(field));
        QVERIFY2(record.error.contains(problemText({QStringLiteral("%1"), {recordKeyName(field)}}, {})),
                 qPrintable(record.error));

        // The file export must fail along with the record and hand over no bytes, so that no
        // partial file can be saved.
        const BuildFileExport file = exportBuildFile(s);
        QVERIFY(!file.ok());
        QVERIFY(file.bytes.isEmpty());
    }
};

LUMIVANE_TEST(BuildRecordWriterTest)
#include "buildrecordwriter_test.moc"
