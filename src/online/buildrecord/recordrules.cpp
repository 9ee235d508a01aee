/*
 * Builds one value rule per record key, and a display name per key, out of the control descriptors
 * and the sub-stat rows, and checks record values against them. `tables()` does this once, on the
 * first look-up; after that the tables are only read. A refusal is put together as a translation
 * key with arguments, so `checkRecordValue` needs no language and `problemText` translates when
 * the message is shown. Names pass between two forms on the way: `settingName` turns a label into
 * message parts, and `argLabel` turns those back into the label a rule stores.
 */
#include "online/buildrecord/recordrules.h"

#include "core/format/format.h"
#include "equipment/pieces/artifactpieces.h"
#include "equipment/substats/substats.h"
#include "main_screen/characters/diy.h"
#include "main_screen/panels/cards.h"
#include "main_screen/panels/enemypanels.h"
#include "main_screen/panels/manualadjuststile.h"
#include "main_screen/panels/usualbuffstile.h"

#include <QHash>
#include <cmath>

namespace {

using Rule = RecordValueRule;

// Cuts colons of either width and white space off the end, in any mix: "Flower: " becomes
// "Flower". Text made of nothing else becomes empty, which `settingName` relies on to drop such
// parts.
QString trimmedName(QString text)
{
    while (!text.isEmpty() && (text.back() == u':' || text.back() == u'\uFF1A' || text.back().isSpace()))
        text.chop(1);
    return text;
}

MessageArg pieceName(const ArtifactPiece &piece)
{
    return messageKey(piece.nameKey);
}

// The space is a literal part of its own, so the names on both sides stay separate keys and each
// is still found in the translation tables.
MessageArg joined(MessageArg a, const MessageArg &b)
{
    a.append({false, QStringLiteral(" ")});
    a.append(b);
    return a;
}

Label argLabel(const MessageArg &arg)
{
    Label out;
    for (const MessagePart &p : arg)
        out.append(p.translate ? labelKey(p.text) : labelLiteral(p.text));
    return out;
}

// The values a discrete slider's stops store (each stop truncated, as the
// handler does), or its bounds when it is continuous.
Rule sliderRule(const ControlDescriptor &c, const Label &name)
{
    Rule r;
    r.key = c.field;
    r.name = name;
    if (c.range.continuous()) {
        r.kind = Rule::Kind::Range;
        r.min = c.range.from;
        r.max = c.range.to;
        return r;
    }
    // `divisions` counts the gaps between stops, so the loop runs to it inclusively. Stops that
    // truncate to the same integer are kept once: stops 1, 1.5 and 2 give the values 1 and 2.
    r.kind = Rule::Kind::Values;
    for (int k = 0; k <= c.range.divisions; ++k) {
        const std::optional<int> v = truncateSliderValue(sliderStepValue(c.range, k));
        if (v && !r.values.contains(*v))
            r.values.append(*v);
    }
    return r;
}

// Only sliders, drop-downs and text fields limit a value. Other kinds give no rule, but `tables()`
// still records their names, so a message about their key can use the label.
std::optional<Rule> controlRule(const ControlDescriptor &c, const Label &name)
{
    switch (c.kind) {
    case ControlKind::Slider:
        return sliderRule(c, name);
    case ControlKind::DropDown: {
        Rule r;
        r.key = c.field;
        r.name = name;
        r.kind = Rule::Kind::Values;
        for (const DropDownItem &item : c.items)
            r.values.append(item.value);
        // Items that are their own numbers read as a range; named ones as a list.
        r.listed = std::any_of(c.items.begin(), c.items.end(), [](const DropDownItem &item) {
            return std::any_of(item.text.begin(), item.text.end(),
                               [](const LabelPart &p) { return p.kind == LabelPart::Kind::Key; });
        });
        return r;
    }
    case ControlKind::TextField: {
        Rule r;
        r.key = c.field;
        r.name = name;
        if (c.family == HandlerFamily::DecimalField) {
            // Digits, a point and at most two decimals: never negative.
            r.kind = Rule::Kind::Decimal;
            r.whole = false;
            r.decimals = 2;
            return r;
        }
        r.kind = Rule::Kind::Digits;
        // The field's length sets the bound: two characters allow 0 to 99, as 10^2 - 1 = 99. `min`
        // keeps its default of 0.
        r.max = std::pow(10.0, c.maxLength) - 1;
        return r;
    }
    default:
        return std::nullopt;
    }
}

// `byKey` holds positions in `rules`, not pointers, because the vector may move its elements while
// it is still growing.
struct Tables {
    std::vector<Rule> rules;
    QHash<QString, std::size_t> byKey;
    QHash<QString, MessageArg> names; // every bound field a control names, switches included
};

// The order of the calls below is the order of `rules`, and it also decides which control wins
// when two are bound to the same field. The finished table is constant and lives as long as the
// program, so pointers into it stay valid.
const Tables &tables()
{
    static const Tables t = [] {
        Tables out;
        // The first rule for a key stays and later ones are dropped. A control bound to no field
        // has no key a record could use.
        const auto add = [&out](Rule r) {
            if (r.key.isEmpty() || out.byKey.contains(r.key))
                return;
            // The size before the push is the index the new rule will get, so this has to come
            // first.
            out.byKey.insert(r.key, out.rules.size());
            out.rules.push_back(std::move(r));
        };
        // `prefix` tells apart controls whose labels repeat, such as those of the artifact pieces.
        // A control with no name of its own goes by the prefix alone.
        const auto fromControls = [&add, &out](const std::vector<ControlDescriptor> &controls,
                                               const MessageArg &prefix) {
            for (const ControlDescriptor &c : controls) {
                MessageArg name = settingName(c.label);
                if (!prefix.isEmpty())
                    name = name.isEmpty() ? prefix : joined(prefix, name);
                if (!c.field.isEmpty() && !name.isEmpty() && !out.names.contains(c.field))
                    out.names.insert(c.field, name);
                if (auto r = controlRule(c, argLabel(name)))
                    add(std::move(*r));
            }
        };
        // The character's and the weapon's "Lv" sliders share a label.
        std::vector<ControlDescriptor> character = characterCardControls();
        // The added space survives `settingName`, which trims literals only at the end of a label.
        for (ControlDescriptor &c : character)
            if (c.field == u"level")
                c.label = Label{labelKey(QStringLiteral("Character")), labelLiteral(QStringLiteral(" "))} + c.label;
        fromControls(character, {});
        fromControls(weaponCardControls(), messageKey(QStringLiteral("Weapon")));
        for (const ArtifactPiece &piece : artifactPieces()) {
            std::vector<ControlDescriptor> controls = pieceControls(piece.number);
            // Without a label of its own the drop-down would be named by its piece alone, and a
            // message could not say which setting of the piece is meant.
            for (ControlDescriptor &c : controls)
                if (c.kind == ControlKind::DropDown && settingName(c.label).isEmpty())
                    c.label = {labelKey(QStringLiteral("Main Stat"))};
            fromControls(controls, pieceName(piece));
            for (const SubStatRow &row : subStatRows()) {
                Rule r;
                // Piece 5 and the field "def" give the key "stat5def".
                r.key = QStringLiteral("stat%1%2").arg(piece.number).arg(row.field);
                r.name = argLabel(joined(pieceName(piece), MessageArg{{true, row.labelKey},
                                                                      {false, trimmedName(row.suffix)}}));
                // Starts the name from an empty list, replacing any name already stored, so the
                // parts appended next are the whole name.
                out.names.insert(r.key, MessageArg{});
                for (const LabelPart &p : r.name)
                    out.names[r.key].append({p.kind == LabelPart::Kind::Key, p.text});
                // The row's switch goes by the same name as its value; it gets a name here but no
                // value rule.
                out.names.insert(r.key + QStringLiteral("On"), out.names[r.key]);
                r.kind = Rule::Kind::Range;
                r.whole = row.kind == SubStatKind::Whole;
                r.min = 0;
                r.max = row.maximum;
                add(std::move(r));
            }
        }
        fromControls(enemyDefenceControls(), {});
        fromControls({enemyTypeControl()}, {});
        fromControls(usualBuffsControls(), {});
        fromControls(manualAdjustsControls(), {});
        fromControls(diyTileControls(), {});
        return out;
    }();
    return t;
}

QString number(double v, bool whole)
{
    return whole ? formatInt(int(v)) : formatShortest(v);
}

// True when each value is one more than the value before: 1, 2, 3 passes; 1, 3 and 3, 2, 1 do not.
// An empty list is false, so a caller may take `front()` and `back()` after a true result.
bool contiguous(const QList<int> &values)
{
    for (qsizetype i = 1; i < values.size(); ++i)
        if (values[i] != values[i - 1] + 1)
            return false;
    return !values.isEmpty();
}

} // namespace

const std::vector<RecordValueRule> &recordValueRules()
{
    return tables().rules;
}

// Null when the key has no rule. The pointer stays valid, since the table does not change once
// built.
const RecordValueRule *recordValueRule(QStringView key)
{
    const Tables &t = tables();
    const auto it = t.byKey.constFind(key.toString());
    return it == t.byKey.cend() ? nullptr : &t.rules[*it];
}

MessageArg recordKeyName(QStringView key)
{
    const Tables &t = tables();
    const auto it = t.names.constFind(key.toString());
    if (it != t.names.cend())
        return *it;
    // No control names it: the key as the record writes it.
    return messageLiteral(QStringLiteral("\"%1\"").arg(key));
}

int recordSubStatsOnAtMost()
{
    return kMaxSubStatsOn;
}

MessageArg messageKey(const QString &key)
{
    return {{true, key}};
}

MessageArg messageLiteral(const QString &text)
{
    return {{false, text}};
}

// Everything from the first figure on is left out, including any text after it. The result is
// empty when nothing before the figure names the setting.
MessageArg settingName(const Label &label)
{
    MessageArg out;
    for (const LabelPart &part : label) {
        if (part.kind == LabelPart::Kind::Figure)
            break;
        out.append({part.kind == LabelPart::Kind::Key, part.text});
    }
    // "Constellation: " and "Bennet Burst lv:" name "Constellation" and "Bennet Burst lv".
    while (!out.isEmpty() && !out.back().translate) {
        // Only literals are trimmed. A key must keep its exact text, colon included, to be found
        // by the translation; `problemText` trims the translated text instead.
        out.back().text = trimmedName(out.back().text);
        if (!out.back().text.isEmpty())
            break;
        // An emptied literal goes, and the loop then looks at the part before it, so several
        // trailing separators are all removed.
        out.removeLast();
    }
    return out;
}

QString problemText(const RecordProblem &problem, const Translate &tr)
{
    const auto t = [&tr](const QString &key) { return tr ? tr(key) : key; };
    QString text = t(problem.text);
    for (const MessageArg &arg : problem.args) {
        QString composed;
        for (const MessagePart &part : arg)
            // A piece's name is a key of its own ("Flower:"), its colon no part of a name.
            composed += part.translate ? trimmedName(t(part.text)) : part.text;
        // Each `arg` call fills the lowest-numbered marker left, so `args` must stand in the order
        // of %1, %2 and so on.
        text = text.arg(composed);
    }
    return text;
}

std::optional<RecordProblem> checkRecordValue(const RecordValueRule &rule, double value, const QString &valueText)
{
    MessageArg name;
    for (const LabelPart &p : rule.name)
        name.append({p.kind == LabelPart::Kind::Key, p.text});
    const MessageArg shown = messageLiteral(valueText);
    switch (rule.kind) {
    case RecordValueRule::Kind::Values:
        // The comparison back to double refuses fractions: 2.5 truncates to 2, which may be in the
        // list, but 2.0 is not 2.5.
        if (rule.values.contains(int(value)) && double(int(value)) == value)
            return std::nullopt;
        // The stored numbers of named items would mean nothing to the player, so the message
        // doesn't list them.
        if (rule.listed)
            return RecordProblem{QStringLiteral("%1 %2 is not possible: it is none of the choices of its list"),
                                 {name, shown}};
        // An unbroken run is shown by its ends, 1, 2, 3 as "1 to 3"; values with gaps, such as 1,
        // 20, 40, are written out below.
        if (contiguous(rule.values))
            return RecordProblem{QStringLiteral("%1 %2 is not possible: %3 to %4"),
                                 {name, shown, messageLiteral(formatInt(rule.values.front())),
                                  messageLiteral(formatInt(rule.values.back()))}};
        {
            QStringList values;
            for (int v : rule.values)
                values << formatInt(v);
            return RecordProblem{QStringLiteral("%1 %2 is not possible: one of %3"),
                                 {name, shown, messageLiteral(values.join(QStringLiteral(", ")))}};
        }
    case RecordValueRule::Kind::Range:
    case RecordValueRule::Kind::Digits:
        // Both bounds are allowed values. A two-character digits field takes 99 and refuses 100
        // with "0 to 99".
        if (value >= rule.min && value <= rule.max)
            return std::nullopt;
        return RecordProblem{QStringLiteral("%1 %2 is not possible: %3 to %4"),
                             {name, shown, messageLiteral(number(rule.min, rule.whole)),
                              messageLiteral(number(rule.max, rule.whole))}};
    case RecordValueRule::Kind::Decimal: {
        if (value < rule.min)
            return RecordProblem{QStringLiteral("%1 %2 is not possible: %3 or more"),
                                 {name, shown, messageLiteral(number(rule.min, false))}};
        // What the field could show: the value written with its decimals reads back as itself.
        double back = 0;
        // With two decimals, 1.25 is written "1.25" and reads back equal, while 1.257 is written
        // "1.26" and is refused. Comparing through the text avoids the rounding errors of scaling
        // by 100.
        if (!parseDouble(QString::number(value, 'f', rule.decimals), back) || back != value)
            return RecordProblem{QStringLiteral("%1 %2 is not possible: at most %3 decimals"),
                                 {name, shown, messageLiteral(formatInt(rule.decimals))}};
        return std::nullopt;
    }
    }
    // Each case above returns, so only a kind outside the enum gets here.
    return std::nullopt;
}
