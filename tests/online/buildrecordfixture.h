#pragma once
#include "core/state/fieldregistry.h"
#include "core/format/format.h"
#include "core/state/state.h"
#include "equipment/substats/substats.h"
#include "online/buildrecord/recordrules.h"
#include "testutil.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <nlohmann/json.hpp>

// Shared by the build record tests: the default record as written by hand
// from the format, a set-up that differs from the defaults in every recorded
// input, and a diff of the state's scalar fields.

using nlohmann::ordered_json;

inline QByteArray goldenDefaultRecord()
{
    QFile f(sourceDir() + QStringLiteral("/tests/online/data/default_record.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The keys in writing order, taken from the golden file.
inline QStringList writtenKeys()
{
    QStringList keys;
    const auto j = ordered_json::parse(goldenDefaultRecord().toStdString());
    for (const auto &[k, v] : j.items())
        keys << QString::fromStdString(k);
    return keys;
}

inline QString fieldOfKey(const QString &key)
{
    if (key == QLatin1String("character"))
        return QStringLiteral("currentcharacter");
    if (key == QLatin1String("Constellation"))
        return QStringLiteral("cons");
    return key;
}

// The reader takes the HP %, DEF % and Energy Recharge % manual pairs right
// after the ATK % pair; everything else is read in writing order.
inline QStringList readingOrder()
{
    QStringList keys = writtenKeys();
    const QStringList moved{QStringLiteral("manualhppercentOn"), QStringLiteral("manualhppercent"),
                            QStringLiteral("manualdefpercentOn"), QStringLiteral("manualdefpercent"),
                            QStringLiteral("manualERpercentOn"), QStringLiteral("manualERpercent")};
    for (const QString &k : moved)
        keys.removeOne(k);
    qsizetype at = keys.indexOf(QStringLiteral("manualatkpercent")) + 1;
    for (const QString &k : moved)
        keys.insert(at++, k);
    return keys;
}

inline const QStringList &textInputKeys()
{
    static const QStringList keys{
        "bennetbasicatk",   "kujobasicatk",    "kazuhaem",         "shenheatk",          "yunjindef",
        "manualatk",        "manualbasicatk",  "manualatkpercent", "manualhppercent",    "manualdefpercent",
        "manualERpercent",  "manualCRpercent", "manualCDpercent",  "manualEM",           "manualDMGpercent",
        "manualresdebuff",  "manualnormalatk", "manualchargedatk", "manualplungeatk",    "manualelementalskill",
        "manualelementalburst"};
    return keys;
}

// Every recorded input away from its default, and still inside the sets the
// computation has table entries for. Every sub stat is switched on.
inline MyHomePageState changedState()
{
    MyHomePageState s;
    const MyHomePageState defaults;
    int n = 0;
    for (const QString &key : writtenKeys()) {
        const auto ref = findField(fieldOfKey(key));
        ++n;
        const RecordValueRule *rule = recordValueRule(key);
        switch (ref->kind) {
        case FieldKind::Bool:
            ref->set(s, true);
            break;
        case FieldKind::Double: {
            double v = std::get<double>(ref->get(s)) + 1.25 + n / 10.0;
            if (rule && rule->kind == RecordValueRule::Kind::Range) // a sub stat: a tenth inside its slider
                v = std::floor((rule->min + (rule->max - rule->min) * ((n % 7) + 1) / 9.0) * 10) / 10;
            // As a field would read it back from its text.
            parseDouble(QString::number(v, 'f', 2), v);
            ref->set(s, v);
            break;
        }
        case FieldKind::Int: {
            int v = std::get<int>(ref->get(s)) + 7 + n;
            if (rule && rule->kind == RecordValueRule::Kind::Values) {
                const int def = std::get<int>(ref->get(defaults));
                v = rule->values[n % rule->values.size()];
                if (v == def)
                    v = rule->values[(n + 1) % rule->values.size()];
            } else if (rule) {
                v = int(rule->min) + (v - int(rule->min)) % (int(rule->max) - int(rule->min) + 1);
            }
            ref->set(s, v);
            break;
        }
        case FieldKind::Text:
            break;
        }
    }
    // No more sub stats on than the editor allows: four of each piece, a
    // different four each.
    for (int piece = 1; piece <= 5; ++piece) {
        int row = 0;
        for (const SubStatRow &r : subStatRows()) {
            const bool on = (row + piece) % 10 < recordSubStatsOnAtMost();
            setField<bool>(s, QStringLiteral("stat%1%2On").arg(piece).arg(r.field), on);
            ++row;
        }
        setField<int>(s, QStringLiteral("stat%1count").arg(piece), recordSubStatsOnAtMost());
    }
    s.currentcharacter = QStringLiteral("hutao");
    s.weapon = QStringLiteral("homa");
    s.artifactAselect = QStringLiteral("witch");
    s.artifactBselect = QStringLiteral("witch");
    s.level = 90;
    s.normalatklv = 10;
    s.eskilllv = 13;
    s.eburstlv = 15;
    s.weaponlv = 55;
    s.fstar = s.pstar = s.sstar = s.gstar = s.cstar = 4;
    s.flv = 16;
    s.plv = 12;
    s.slv = 8;
    s.glv = 4;
    s.clv = 1;
    s.artifact3mainstatcat = 5;
    s.artifact4mainstatcat = 12;
    s.artifact5mainstatcat = 7;
    s.enemytype = 113;
    s.bennetqlv = 13;
    s.kujoelv = 1;
    s.raidenelv = 12;
    s.gorouelv = 11;
    s.shenheelv = 10;
    s.shenheqlv = 9;
    s.yunjinqlv = 8;
    s.monaqlv = 7;
    s.yunjinpartynum = 4;
    s.manualatk = 50;
    return s;
}

// Names of the scalar fields whose values differ between two states.
inline QSet<QString> changedFields(const MyHomePageState &before, const MyHomePageState &after)
{
    QSet<QString> names;
    for (const FieldRef &f : allFields()) {
        if (f.get(before) != f.get(after))
            names.insert(f.name.toString());
    }
    return names;
}

inline QString describe(const QSet<QString> &names)
{
    QStringList l(names.begin(), names.end());
    l.sort();
    return l.join(QLatin1Char(' '));
}
