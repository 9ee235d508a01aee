// Writes the share page's tables (server/public/tables.js) from the tables the
// app itself is built from: the names of characters, weapons, sets and
// enemies, the cards' and tiles' labels of every build-record key, and the
// translations of those labels. A character or weapon added to the app
// reaches the page by running this again; the test site.tables fails while
// the committed file differs from what this writes.
//
//   sitetables --write SOURCE_DIR   rewrite SOURCE_DIR/server/public/tables.js
//   sitetables --check SOURCE_DIR   exit 1 when that file is not what --write would write
//   sitetables SOURCE_DIR           print it
#include "core/data/enemies.h"
#include "core/data/roster.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "equipment/pickers/pickertables.h"
#include "equipment/pieces/artifactpieces.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/diy.h"
#include "main_screen/panels/cards.h"
#include "main_screen/panels/enemypanels.h"
#include "main_screen/panels/manualadjuststile.h"
#include "main_screen/panels/usualbuffstile.h"
#include "online/buildrecord/buildrecord.h"
#include "online/buildrecord/recordrules.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

using nlohmann::ordered_json;

namespace {

std::string u8(const QString &s)
{
    return s.toStdString();
}

// Every translation key a table names, for the translations written beside them.
std::set<QString> g_keys;

ordered_json key(const QString &k)
{
    g_keys.insert(k);
    return ordered_json{{"k", u8(k)}};
}

// State field -> record key ("cons" is written as "Constellation").
const std::map<QString, QString> &recordKeyOfField()
{
    static const std::map<QString, QString> m = [] {
        std::map<QString, QString> out;
        for (const BuildRecordKey &k : buildRecordKeys())
            out[k.field.toString()] = k.key.toString();
        return out;
    }();
    return m;
}

QString recordKey(const QString &field)
{
    const auto it = recordKeyOfField().find(field);
    return it == recordKeyOfField().end() ? QString() : it->second;
}

// The record's whole-number field a figure follows: the first one whose change
// changes the figure's text.
QString figureSource(const LabelPart &part)
{
    const auto base = std::make_unique<MyHomePageState>();
    const QString before = part.figure(*base);
    for (const BuildRecordKey &k : buildRecordKeys()) {
        const auto ref = findField(k.field);
        if (!ref || ref->kind != FieldKind::Int)
            continue;
        auto probe = std::make_unique<MyHomePageState>();
        *ref->ptr<int>(*probe) += 1;
        if (part.figure(*probe) != before)
            return k.field.toString();
    }
    return {};
}

// The values a field's drop-down offers, from the controls around it.
QList<int> dropDownValues(const std::vector<ControlDescriptor> &controls, const QString &field)
{
    QList<int> values;
    for (const ControlDescriptor &c : controls)
        if (c.field == field)
            for (const DropDownItem &item : c.items)
                values.append(item.value);
    return values;
}

// A label as parts: {"k": key} translated, {"t": text} as written, {"f": record
// key} the record's value of that key, or {"f": key, "v": {value: text}} a
// figure that follows another key, tabulated over that key's drop-down.
ordered_json labelParts(const Label &label, const QString &ownField,
                        const std::vector<ControlDescriptor> &around)
{
    ordered_json parts = ordered_json::array();
    for (const LabelPart &p : label) {
        switch (p.kind) {
        case LabelPart::Kind::Key:
            parts.push_back(key(p.text));
            break;
        case LabelPart::Kind::Literal:
            parts.push_back({{"t", u8(p.text)}});
            break;
        case LabelPart::Kind::Figure: {
            const QString source = figureSource(p);
            // A figure derived from the control's own input (the DEF reduction
            // the damage uses) shows that input.
            if (source.isEmpty() || source == ownField) {
                if (!ownField.isEmpty())
                    parts.push_back({{"f", u8(recordKey(ownField))}});
                break;
            }
            ordered_json values = ordered_json::object();
            for (int v : dropDownValues(around, source)) {
                auto s = std::make_unique<MyHomePageState>();
                *findField(source)->ptr<int>(*s) = v;
                values[std::to_string(v)] = u8(p.figure(*s));
            }
            parts.push_back({{"f", u8(recordKey(source))}, {"v", values}});
            break;
        }
        }
    }
    return parts;
}

// A tile's controls that read or write a record key, in groups as the tile
// lays them out: a heading, or a chip with the values that stand beside it.
ordered_json tileGroups(const std::vector<ControlDescriptor> &controls)
{
    ordered_json groups = ordered_json::array();
    ordered_json current;
    auto close = [&] {
        if (!current.is_null() && !current["controls"].empty())
            groups.push_back(current);
        current = nullptr;
    };
    for (const ControlDescriptor &c : controls) {
        if (c.kind == ControlKind::Heading) {
            close();
            groups.push_back({{"heading", labelParts(c.label, {}, controls)}});
            continue;
        }
        const bool chip = c.kind == ControlKind::FilterChip || c.kind == ControlKind::ChoiceChip;
        if (current.is_null() || c.line == LineBreak::Start || (chip && c.line == LineBreak::Auto)) {
            close();
            current = {{"controls", ordered_json::array()}};
        }
        const QString rk = recordKey(c.field);
        if (rk.isEmpty())
            continue;
        ordered_json control{{"key", u8(rk)}, {"kind", c.family == HandlerFamily::FlagChip ? "flag" : "value"},
                             {"label", labelParts(c.label, c.field, controls)}};
        if (!c.items.isEmpty() && c.items.front().text.size() == 1
            && c.items.front().text.front().kind == LabelPart::Kind::Key) {
            ordered_json items = ordered_json::object();
            for (const DropDownItem &item : c.items)
                items[std::to_string(item.value)] = labelParts(item.text, {}, controls);
            control["items"] = items;
        }
        current["controls"].push_back(control);
    }
    close();
    return groups;
}

ordered_json sliders(const std::vector<CardSlider> &list)
{
    ordered_json out = ordered_json::array();
    for (const CardSlider &s : list)
        out.push_back({{"key", u8(recordKey(s.field))}, {"label", ordered_json::array({key(s.labelKey)})}});
    return out;
}

ordered_json tables()
{
    ordered_json t;
    ordered_json characters = ordered_json::object();
    for (QStringView c : ThemeCharacterMap)
        characters[u8(c.toString())] = key(c.toString());
    t["characters"] = characters;

    ordered_json weapons = ordered_json::object();
    for (const WeaponPickerSection &section : WeaponPickerTable)
        for (const PickerEntry &e : section.entries)
            weapons[u8(e.id.toString())] = key(e.label.toString());
    t["weapons"] = weapons;

    ordered_json sets = ordered_json::object();
    for (const PickerEntry &e : ArtifactSetPickerTable)
        sets[u8(e.id.toString())] = key(e.label.toString());
    t["sets"] = sets;

    t["characterCard"] = sliders(characterCardSliders());
    t["weaponCard"] = sliders(weaponCardSliders());
    t["titles"] = {{"character", key(QStringLiteral("Character"))},
                   {"weapon", key(QStringLiteral("Weapon"))},
                   {"artifact", key(QStringLiteral("Artifact"))}};

    ordered_json pieces = ordered_json::array();
    for (const ArtifactPiece &p : artifactPieces()) {
        ordered_json piece{{"name", key(p.nameKey)},
                           {"star", u8(recordKey(p.starField))},
                           {"level", u8(recordKey(p.levelField))}};
        if (!p.fixedMainStat.isEmpty())
            piece["fixed"] = key(p.fixedMainStat);
        if (!p.mainStatField.isEmpty()) {
            piece["category"] = u8(recordKey(p.mainStatField));
            ordered_json items = ordered_json::object();
            for (const MainStatItem &item : mainStatItems(p.number))
                items[std::to_string(item.code)] = {{"k", u8(item.key)}, {"percent", item.percent}};
            for (const MainStatItem &item : mainStatItems(p.number))
                g_keys.insert(item.key);
            piece["mainStats"] = items;
        }
        pieces.push_back(piece);
    }
    t["pieces"] = pieces;
    t["pieceLabels"] = {{"star", key(QStringLiteral("Star"))}, {"level", key(QStringLiteral("Lv"))}};

    ordered_json subStats = ordered_json::array();
    for (const SubStatLine &l : subStatLineOrder())
        subStats.push_back({{"name", u8(l.name)},
                            {"label", key(l.key)},
                            {"percent", l.separator.startsWith(u'%')},
                            {"integer", l.integer}});
    t["subStats"] = subStats;

    std::vector<ControlDescriptor> enemy{enemyTypeControl()};
    for (const ControlDescriptor &c : enemyDefenceControls())
        enemy.push_back(c);
    ordered_json tiles = ordered_json::array();
    tiles.push_back({{"title", key(QStringLiteral("Enemytype"))}, {"groups", tileGroups(enemy)}});
    tiles.push_back({{"title", key(QStringLiteral("Usual Buffs"))}, {"groups", tileGroups(usualBuffsControls())}});
    tiles.push_back(
        {{"title", key(QStringLiteral("Manual Adjusts"))}, {"groups", tileGroups(manualAdjustsControls())}});
    // The options panel shows the custom multipliers only for the custom character.
    tiles.push_back({{"title", key(QStringLiteral("diy"))},
                     {"character", "diy"},
                     {"groups", tileGroups(diyTileControls())}});
    t["tiles"] = tiles;

    // Each record key's kind: a whole number prints plainly, a real one keeps
    // its ".0" (JSON alone cannot tell 80 from 80.0).
    ordered_json kinds = ordered_json::object();
    for (const BuildRecordKey &k : buildRecordKeys()) {
        const auto ref = findField(k.field);
        static const char *const names[] = {"bool", "int", "real", "text"};
        kinds[u8(k.key.toString())] = ref ? names[int(ref->kind)] : "text";
    }
    t["kinds"] = kinds;

    // What the app's controls can hold, so the page can say of a record the
    // app will refuse that it will, naming the value as the app does.
    ordered_json names = ordered_json::object();
    for (const BuildRecordKey &k : buildRecordKeys()) {
        // The controls name a setting by its state field where the record
        // writes another key ("cons" as "Constellation").
        MessageArg name = recordKeyName(k.key);
        if (name.size() == 1 && !name.front().translate && name.front().text.startsWith(u'"'))
            name = recordKeyName(k.field);
        ordered_json parts = ordered_json::array();
        for (const MessagePart &p : name)
            parts.push_back(p.translate ? key(p.text) : ordered_json{{"t", u8(p.text)}});
        names[u8(k.key.toString())] = parts;
    }
    t["recordNames"] = names;
    ordered_json rules = ordered_json::object();
    for (const RecordValueRule &r : recordValueRules()) {
        // The app's own words for a value past the rule, the setting's name
        // and the value left to the page: one wording, the app's.
        const auto refusal = [&r](double outside) {
            const std::optional<RecordProblem> why = checkRecordValue(r, outside, QString());
            if (!why)
                return ordered_json();
            g_keys.insert(why->text);
            ordered_json args = ordered_json::array();
            for (qsizetype i = 2; i < why->args.size(); ++i) {
                QString text;
                for (const MessagePart &p : why->args[i])
                    text += p.text;
                args.push_back(u8(text));
            }
            return ordered_json{{"text", u8(why->text)}, {"args", args}};
        };
        ordered_json rule = ordered_json::object();
        switch (r.kind) {
        case RecordValueRule::Kind::Values:
            rule["kind"] = "values";
            rule["values"] = std::vector<int>(r.values.begin(), r.values.end());
            rule["refusal"] = refusal(*std::max_element(r.values.begin(), r.values.end()) + 1.0);
            break;
        case RecordValueRule::Kind::Range:
        case RecordValueRule::Kind::Digits:
            rule["kind"] = "range";
            rule["min"] = r.min;
            rule["max"] = r.max;
            rule["refusal"] = refusal(r.max + 1);
            break;
        case RecordValueRule::Kind::Decimal:
            rule["kind"] = "decimal";
            rule["min"] = r.min;
            rule["decimals"] = r.decimals;
            rule["refusal"] = refusal(r.min - 1);
            rule["tooPrecise"] = refusal(r.min + 1.0 / 3);
            break;
        }
        const QString written = recordKey(r.key);
        rules[u8(written.isEmpty() ? r.key : written)] = rule;
    }
    t["rules"] = rules;
    t["subStatsOnAtMost"] = recordSubStatsOnAtMost();
    return t;
}

std::optional<QJsonObject> readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The page's own texts: every literal handed to its tr, e or note.
bool addPageKeys(const QString &pagePath)
{
    QFile f(pagePath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression call(QStringLiteral(R"re(\b(?:tr|e|note)\((?:'([^'\\]*)'|"([^"\\]*)")\))re"));
    auto it = call.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        g_keys.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return true;
}

std::optional<std::string> render(const QString &sourceDir)
{
    ordered_json t = tables();
    if (!addPageKeys(sourceDir + QStringLiteral("/server/public/build.js")))
        return std::nullopt;
    ordered_json langs = ordered_json::object();
    for (const char *lang : {"en", "zh", "ja"}) {
        const auto table = readJson(sourceDir + QStringLiteral("/assets/langs/") + QLatin1String(lang) + ".json");
        if (!table)
            return std::nullopt;
        ordered_json entries = ordered_json::object();
        for (const QString &k : g_keys)
            if (table->contains(k))
                entries[u8(k)] = u8(table->value(k).toString());
        langs[lang] = entries;
    }
    t["langs"] = langs;
    // One line per entry of each table: a change shows as the entries it changes.
    std::string body = "{";
    bool firstTable = true;
    for (const auto &[name, table] : t.items()) {
        body += (firstTable ? "\n    " : ",\n    ") + ordered_json(name).dump() + ": ";
        firstTable = false;
        if (!table.is_object() && !table.is_array()) {
            body += table.dump();
            continue;
        }
        body += table.is_object() ? "{" : "[";
        bool first = true;
        for (const auto &[entryKey, entry] : table.items()) {
            body += first ? "\n      " : ",\n      ";
            first = false;
            if (table.is_object())
                body += ordered_json(entryKey).dump() + ": ";
            body += entry.dump(-1, ' ', false);
        }
        body += table.is_object() ? "\n    }" : "\n    ]";
    }
    body += "\n  }";
    return "// Written by tools/sitetables.cpp from the app's own tables: do not edit.\n"
           "// After a change of those tables: build/sitetables --write .\n"
           "(function (root) {\n  'use strict';\n  const tables = "
           + body
           + ";\n  if (typeof module !== 'undefined' && module.exports) module.exports = tables;\n"
             "  else root.LumivaneTables = tables;\n"
             "})(typeof window !== 'undefined' ? window : globalThis);\n";
}

} // namespace

int main(int argc, char **argv)
{
    QString mode;
    QString dir;
    if (argc == 3) {
        mode = QString::fromLocal8Bit(argv[1]);
        dir = QString::fromLocal8Bit(argv[2]);
    } else if (argc == 2) {
        dir = QString::fromLocal8Bit(argv[1]);
    }
    if (dir.isEmpty() || (!mode.isEmpty() && mode != u"--write" && mode != u"--check")) {
        std::fputs("usage: sitetables [--write|--check] SOURCE_DIR\n", stderr);
        return 2;
    }
    const auto text = render(dir);
    if (!text) {
        std::fputs("sitetables: cannot read the translation tables or server/public/build.js under SOURCE_DIR\n",
                   stderr);
        return 2;
    }
    const QString target = dir + QStringLiteral("/server/public/tables.js");
    if (mode == u"--check") {
        QFile f(target);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray::fromStdString(*text))
            return 0;
        std::fprintf(stderr, "%s is not what the app's tables give now: run build/sitetables --write %s\n",
                     qPrintable(target), qPrintable(dir));
        return 1;
    }
    if (mode == u"--write") {
        QSaveFile f(target);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::fromStdString(*text)) < 0 || !f.commit()) {
            std::fprintf(stderr, "sitetables: cannot write %s\n", qPrintable(target));
            return 1;
        }
        return 0;
    }
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
}
