/*
 * Decides which analysis cards the current character gets and fills them with rows. analysisCards
 * walks a fixed table, matches the character's key against each line, copies the layout and calls
 * that line's row function on the state. The increments table gives the row functions their
 * amounts and the display code its texts, so a text and its amount must be edited together.
 */
#include "analysis/cards.h"

#include "analysis/cards/cardrows.h"

#include <array>

namespace {

using Stat = GainStat;

// Labels and increments of the halves: ten percent (or ten points, or 100
// mastery) on the left, one maximal artifact sub-stat roll on the right.
const std::array<GainIncrements, 10> kIncrements{{
    {u"ATK", u"+10%", u"+5.8%", 0.1, 0.058},
    {u"Crit Rate", u"+10%", u"+3.9%", 10, 3.9},
    {u"Crit Damage", u"+10%", u"+7.8%", 10, 7.8},
    {u"HP", u"+10%", u"+5.8%", 0.1, 0.058},
    {u"DEF", u"+10%", u"+7.3%", 0.1, 0.073},
    {u"Energy Recharge", u"+10%", u"+6.5%", 10, 6.5},
    {u"EM", u"+100", u"+23", 100, 23},
    {u"Damage Bonus", u"+10%", {}, 0.1, 0},
    {u"RES debuff", u"+10%", {}, 10, 0},
    {u"Healing Bonus", u"+10%", {}, 10, 0},
}};

// One line of the dialog's card table. A card is built when the current
// character is `key` or `orKey`; `rows` is null for the message card.
struct CardEntry {
    QStringView key;
    // Empty when the line serves one character. analysisCards tests for that first, since an empty
    // current character would otherwise equal it and match such a line.
    QStringView orKey;
    bool icon;
    int width;
    int height;
    std::vector<TargetPart> target;
    Rows (*rows)(const S &);
};

const std::vector<CardEntry> &cardTable()
{
    // Built once, on first use. The views point at string literals, so copies of the target parts
    // stay valid after the call.
    static const std::vector<CardEntry> table{
        {u"ganyu", {}, true, 500, 500, {{u"Frostflake Arrow All"}}, ganyuRows},
        {u"yoimiya", {}, true, 500, 500, {{u"Teika Fire Dance"}, {u"/", false}, {u"per loop"}}, yoimiyaRows},
        {u"ayaka", {}, true, 500, 500, {{u"Soumetsu(Cutting)"}}, ayakaRows},
        {u"raiden", {}, true, 560, 500, {{u"Musounohitotachi"}}, raidenRows},
        {u"hutao", {}, true, 500, 500, {{u"Charged Attack Damage"}}, hutaoRows},
        {u"eula", {}, true, 500, 500, {{u"Lightfall Sword"}}, eulaRows},
        {u"itto", {}, true, 500, 500, {{u"Arataki Kesagiri Combo Slash"}}, ittoRows},
        {u"xiao", {}, true, 500, 500, {{u"High Plunge Damage"}}, xiaoRows},
        {u"zhongli", u"tighnari", true, 300, 300, {}, nullptr},
        {u"yae", {}, true, 560, 500, {{u"Yakan Evocation: Sesshou Sakura DMG"}}, yaeRows},
        {u"ayato", {}, true, 500, 500, {{u"Shunsuiken 2-Hit Damage"}}, ayatoRows},
        {u"xiangling", {}, true, 500, 500, {{u"Pyronado Damage"}}, xianglingRows},
        {u"tartaglia", {}, true, 500, 500, {{u"Havoc:Obliteration Melee Damage"}}, tartagliaBurstRows},
        {u"tartaglia", {}, false, 500, 300, {{u"Raging Tide Normal Attack Damage"}}, tartagliaMeleeRows},
        {u"xingqiu", {}, true, 500, 500, {{u"Guhua Sword:Raincutter rain sword Damage"}}, xingqiuRows},
        {u"yelan", {}, true, 500, 500, {{u"Exquisite Throw Damage"}}, yelanRows},
        {u"kokomi", {}, true, 500, 500, {{u"Nereid's Ascension"}, {u"1-Hit Damage"}}, kokomiRows},
    };
    return table;
}

} // namespace

const GainIncrements &gainIncrements(GainStat stat)
{
    // The enum's value is the index, so the table must keep the order of GainStat: CritRate is 1
    // and finds the "Crit Rate" line with 10 and 3.9.
    return kIncrements[std::size_t(stat)];
}

bool isPaired(GainStat stat)
{
    return !gainIncrements(stat).rollText.isEmpty();
}

std::vector<AnalysisCard> analysisCards(const MyHomePageState &s)
{
    std::vector<AnalysisCard> cards;
    for (const CardEntry &entry : cardTable()) {
        // Independent tests: a match does not end the search.
        if (s.currentcharacter != entry.key && (entry.orKey.isEmpty() || s.currentcharacter != entry.orKey))
            continue;
        AnalysisCard card;
        // The number is taken before the push, hence the + 1: tartaglia's cards become
        // "tartaglia:1" and "tartaglia:2". On the line shared by zhongli and tighnari, the key
        // carries the actual character.
        card.key = s.currentcharacter + u':' + QString::number(cards.size() + 1);
        card.message = entry.rows == nullptr;
        card.icon = entry.icon;
        card.width = entry.width;
        card.height = entry.height;
        card.target = entry.target;
        // The message card has no function to call, so its rows stay empty.
        if (entry.rows)
            card.rows = entry.rows(s);
        cards.push_back(std::move(card));
    }
    return cards;
}
