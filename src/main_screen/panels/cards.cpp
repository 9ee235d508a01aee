/*
 * Builds the character, weapon and artifact piece cards as plain data in two forms: control
 * descriptors for what the user can move or tap, and views with the texts and image paths to show.
 * The slider, main-stat and sub-stat tables drive both forms, so a change to a table reaches each
 * function that loops over it. State is only read, through field names put together at run time,
 * and texts pass through the given translation.
 */
#include "main_screen/panels/cards.h"

#include "core/data/roster.h"
#include "core/format/format.h"
#include "core/state/state.h"
#include "equipment/pickers/imagemaps.h"
#include "main_screen/handlers/fieldaccess.h"

namespace {

// An empty tr leaves the key itself as the text, so callers need no check of their own.
QString translate(const Translate &tr, const QString &key)
{
    return tr ? tr(key) : key;
}

// The field in decimal; nothing for a field the record lacks.
LabelPart fieldFigure(const QString &field)
{
    // The lambda holds its own copy of field, because it runs later, when the label is resolved
    // against a state, and the reference may be gone by then.
    return labelFigure([field](const MyHomePageState &s) {
        const std::optional<int> v = readIntField(s, field);
        return v ? formatInt(*v) : QString();
    });
}

ControlDescriptor pieceSlider(const QString &field, const QString &key, const SliderRange &range)
{
    return cardSliderControl({field, key, range});
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept. Where the divisions equal the width of the range, one stop is one level: 1 to 15 in
// 14 divisions steps by 1.
const std::vector<CardSlider> &characterCardSliders()
{
    static const std::vector<CardSlider> sliders{
        {QStringLiteral("level"), QStringLiteral("Lv"), {1, 90, 9}},
        {QStringLiteral("normalatklv"), QStringLiteral("Normal Attack Lv"), {1, 15, 14}},
        {QStringLiteral("eskilllv"), QStringLiteral("Elemental Skill Lv"), {1, 15, 14}},
        {QStringLiteral("eburstlv"), QStringLiteral("Elemental Burst Lv"), {1, 15, 14}},
        {QStringLiteral("cons"), QStringLiteral("Constellation"), {0, 6, 6}},
    };
    return sliders;
}

const std::vector<CardSlider> &weaponCardSliders()
{
    // Weapon level moves by 89 / 18, about 4.94, so the first stops are 1, 5.94 and 10.89, which
    // truncate to 1, 5 and 10.
    static const std::vector<CardSlider> sliders{
        {QStringLiteral("weaponlv"), QStringLiteral("Lv"), {1, 90, 18}},
        {QStringLiteral("weaponref"), QStringLiteral("Refinement"), {1, 5, 4}},
    };
    return sliders;
}

// Codes 1 to 4 mean the same for pieces 3, 4 and 5, but codes from 5 up depend on the piece: 5 is
// Energy Recharge on piece 3, Physical Damage on piece 4 and Critical Rate on piece 5. A code can
// therefore be read only together with its piece number.
QList<MainStatItem> mainStatItems(int piece)
{
    // The first three items are short and take the larger text.
    QList<MainStatItem> items{
        {1, QStringLiteral("HP"), true, 15},
        {2, QStringLiteral("ATK"), true, 15},
        {3, QStringLiteral("DEF"), true, 15},
        {4, QStringLiteral("Elemental Mastery"), false, 10},
    };
    switch (piece) {
    case 3:
        items.append({5, QStringLiteral("Energy Recharge"), true, 10});
        return items;
    case 4: {
        const char *const elements[] = {"Physical", "Pyro", "Hydro", "Cryo", "Electro", "Anemo", "Geo", "Dendro"};
        int code = 5;
        // Codes follow the array order, from Physical at 5 to Dendro at 12, so moving an element
        // would change the meaning of the codes after it.
        for (const char *e : elements)
            items.append({code++, QString::fromLatin1(e) + QStringLiteral(" Damage"), true, 10});
        return items;
    }
    case 5:
        items.append({5, QStringLiteral("Critical Rate"), true, 10});
        items.append({6, QStringLiteral("Critical Damage"), true, 10});
        items.append({7, QStringLiteral("Healing Bonus"), true, 10});
        return items;
    // The four shared items are dropped as well, so the list is empty rather than short.
    default:
        return {};
    }
}

ControlDescriptor cardSliderControl(const CardSlider &slider)
{
    // The same field goes to the slider and to the figure in its label, which keeps the shown
    // number tied to the value being moved.
    return intSlider(slider.field, slider.range,
                     {labelKey(slider.labelKey), labelLiteral(QStringLiteral(": ")), fieldFigure(slider.field)});
}

std::vector<ControlDescriptor> characterCardControls()
{
    std::vector<ControlDescriptor> out;
    for (const CardSlider &s : characterCardSliders())
        out.push_back(cardSliderControl(s));
    return out;
}

std::vector<ControlDescriptor> weaponCardControls()
{
    std::vector<ControlDescriptor> out;
    for (const CardSlider &s : weaponCardSliders())
        out.push_back(cardSliderControl(s));
    return out;
}

std::vector<ControlDescriptor> pieceControls(int piece)
{
    const std::optional<ArtifactPiece> p = artifactPiece(piece);
    // An unknown piece number has no field names to bind to, so it gets no controls.
    if (!p)
        return {};
    std::vector<ControlDescriptor> out{
        pieceSlider(p->starField, QStringLiteral("Star"), kPieceStarRange),
        pieceSlider(p->levelField, QStringLiteral("Lv"), kPieceLevelRange),
    };
    // An empty mainStatField marks a piece without a choice of main stat, which ends up with the
    // two sliders only.
    if (!p->mainStatField.isEmpty()) {
        QList<DropDownItem> items;
        for (const MainStatItem &item : mainStatItems(piece)) {
            // The percent sign is a literal part after the translated key, so "HP" is looked up
            // without it and then shown as "HP%".
            Label text{labelKey(item.key)};
            if (item.percent)
                text.append(labelLiteral(QStringLiteral("%")));
            items.append({item.code, text});
        }
        out.push_back(intDropDown(p->mainStatField, items, {}));
    }
    return out;
}

ControlDescriptor pieceIconControl(int piece)
{
    return cardTapIcon(QStringLiteral("cardtap:piece") + QString::number(piece));
}

const std::array<SubStatLine, 10> &subStatLineOrder()
{
    // The name is the end of a field name, so it must match the record letter for letter. A "%:"
    // separator goes with integer false and ":" with integer true; keep the two in step.
    static const std::array<SubStatLine, 10> order{{
        {QStringLiteral("atkpercent"), QStringLiteral("ATK"), QStringLiteral("%:"), false},
        {QStringLiteral("hppercent"), QStringLiteral("HP"), QStringLiteral("%:"), false},
        {QStringLiteral("defpercent"), QStringLiteral("DEF"), QStringLiteral("%:"), false},
        {QStringLiteral("CRpercent"), QStringLiteral("Critical Rate"), QStringLiteral("%:"), false},
        {QStringLiteral("CDpercent"), QStringLiteral("Critical Damage"), QStringLiteral("%:"), false},
        {QStringLiteral("EM"), QStringLiteral("Elemental Mastery"), QStringLiteral(":"), true},
        {QStringLiteral("ERpercent"), QStringLiteral("Energy Recharge"), QStringLiteral("%:"), false},
        {QStringLiteral("atk"), QStringLiteral("ATK"), QStringLiteral(":"), true},
        {QStringLiteral("hp"), QStringLiteral("HP"), QStringLiteral(":"), true},
        {QStringLiteral("def"), QStringLiteral("DEF"), QStringLiteral(":"), true},
    }};
    return order;
}

namespace {
// One line for every sub stat switched on; none when no switch is on.
QStringList switchedOnSubStats(const MyHomePageState &state, int piece, const Translate &tr)
{
    QStringList lines;
    // For piece 3 and "EM" this leads to the value field "stat3EM" and the switch "stat3EMOn".
    const QString prefix = QStringLiteral("stat") + QString::number(piece);
    for (const SubStatLine &line : subStatLineOrder()) {
        const QString field = prefix + line.name;
        // A switch that can't be read counts as off.
        if (!readBoolField(state, field + QStringLiteral("On")).value_or(false))
            continue;
        // Stays empty if the value field can't be read; the line is still added, with nothing
        // after the separator.
        QString value;
        if (line.integer) {
            if (const std::optional<int> v = readIntField(state, field))
                value = formatInt(*v);
        } else if (const std::optional<double> v = readDoubleField(state, field)) {
            value = formatShortest(*v);
        }
        lines.append(translate(tr, line.key) + line.separator + value);
    }
    return lines;
}

// The result is never empty, so whoever needs to know whether a sub stat is on must look at the
// list before it comes here.
QStringList withPrompt(QStringList lines, const Translate &tr)
{
    if (lines.isEmpty())
        lines.append(translate(tr, QStringLiteral("Please click to set stats")));
    return lines;
}
} // namespace

QStringList subStatSummary(const MyHomePageState &state, int piece, const Translate &tr)
{
    return withPrompt(switchedOnSubStats(state, piece, tr), tr);
}

CharacterCardView characterCardView(const MyHomePageState &state, const Translate &tr)
{
    CharacterCardView view;
    view.name = translate(tr, state.currentcharacter);
    // Without a roster entry both image paths stay empty, while the name is still filled from the
    // key.
    if (const RosterEntry *entry = rosterEntry(state.currentcharacter)) {
        view.splashImage = entry->splashimage.toString();
        view.elementIcon = elementIcon(entry->element).value_or(QString());
    }
    return view;
}

EquipmentCardsView equipmentCardsView(const MyHomePageState &state, const Translate &tr)
{
    return {weaponImage(state.weapon).value_or(QString()), artifactSetImage(state.artifactAselect).value_or(QString()),
            artifactSetImage(state.artifactBselect).value_or(QString()), translate(tr, QStringLiteral("2 set"))};
}

PieceView pieceView(const MyHomePageState &state, int piece, const Translate &tr)
{
    // Kept without the prompt so that summaryIsPrompt can be told from its emptiness below.
    const QStringList subStats = switchedOnSubStats(state, piece, tr);
    PieceView view{piece, {}, {}, {}, {}, withPrompt(subStats, tr)};
    view.summaryIsPrompt = subStats.isEmpty();
    if (const std::optional<ArtifactPiece> p = artifactPiece(piece)) {
        view.name = translate(tr, p->nameKey);
        view.icon = p->icon;
        if (!p->fixedMainStat.isEmpty())
            view.fixedMainStat = translate(tr, p->fixedMainStat);
    }
    // Sizes come from the same list, in the same order, as the drop-down items of pieceControls,
    // so index i means the same item in both.
    for (const MainStatItem &item : mainStatItems(piece))
        view.mainStatPointSizes.append(item.pointSize);
    return view;
}
