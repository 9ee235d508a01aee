/*
 * Turns a computed MyHomePageState into the Basic and Crit panels and flattens sections into keyed
 * rows for a list model. Each section function makes a SectionBuilder, feeds it one part at a time
 * in display order and ends with finish, which adds the sum line. A part becomes a legend entry, a
 * bar or both under one key. Parts are gathered here from flags, refinements and stacks, while the
 * sum lines print totals already stored in the state. Nothing here changes the state, so the stat
 * pass has to have run before basicPanel or critPanel is called.
 */
#include "main_screen/panels/statpanels.h"

#include "core/data/talents.h"
#include "core/format/format.h"
#include "core/lookup.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "main_screen/stats/statkeys.h"

#include <algorithm>
#include <array>

// The legends and bars repeat the terms of the stat pass one by one (same
// expressions, same operand order) so the segments add up to the totals.

namespace {

using S = MyHomePageState;

QString col(Swatch sw, int shade = 500)
{
    return swatchColor(sw, shade);
}

QString stored(int v)
{
    return formatInt(v);
}

QString stored(double v)
{
    return formatShortest(v);
}

QString one(double v)
{
    return formatOneDecimal(v);
}

// A percentage that is a whole number by construction, printed without decimals.
QString whole(double v)
{
    // The cast drops any fraction, so 7.5 would print as 7. Callers pass whole expressions such as
    // 15 + 5 * R; terms with halves go through one or formatShortest instead.
    return formatInt(qint64(v));
}

// Chooses the function that turns a value into a bar length. Flat and HP also need the state,
// while Percent depends on the value alone; a section keeps one scale so its segments compare with
// each other.
enum class Scale { Flat, HP, Percent };

// Collects one section part by part and gives it up in finish. Call order is display order, and
// bars go to the last row, so gradientRow belongs after the ordinary bars. The state and the
// translations are held by reference and must outlive the builder.
class SectionBuilder {
public:
    SectionBuilder(const S &s, const Translations &tr, QString key, Scale scale)
        : m_s(s), m_tr(tr), m_scale(scale)
    {
        m_out.key = std::move(key);
        // bar writes to barRows.back(), so the first row has to exist from the start, even if it
        // stays empty; statSectionRows leaves empty rows out later.
        m_out.barRows.emplace_back();
    }

    QString t(const QString &key) const { return m_tr.tr(key); }
    // key + p: the translated key, "%(", the percentage, ")".
    QString pct(const QString &key, const QString &p) const { return t(key) + QStringLiteral("%(") + p + u')'; }
    // The translated key followed by a literal suffix.
    QString lit(const QString &key, const QString &suffix) const { return t(key) + suffix; }

    // A legend entry and its bar of the same value.
    void add(bool shown, const QString &key, const QString &label, const QString &text, const QString &colour,
             double value)
    {
        // One condition serves both halves, so the legend and the bar appear or vanish together.
        split(shown, shown, key, label, text, colour, colour, value);
    }

    // Square and bar may differ in colour, and each may have its own condition.
    void split(bool legendShown, bool barShown, const QString &key, const QString &label, const QString &text,
               const QString &square, const QString &barColour, double value)
    {
        if (legendShown)
            m_out.legend.push_back({key, buildStatRow(square, label, text)});
        if (barShown)
            bar(key, barColour, value);
    }

    void legendOnly(bool shown, const QString &key, const QString &label, const QString &text, const QString &colour)
    {
        if (shown)
            m_out.legend.push_back({key, buildStatRow(colour, label, text)});
    }

    // Appends to whichever row is last. Called after gradientRow, it would put a solid bar into
    // the gradient's row.
    void bar(const QString &key, const QString &colour, double value)
    {
        StatBar b;
        switch (m_scale) {
        case Scale::Flat: b = buildstatbar(m_s, colour, value); break;
        case Scale::HP: b = buildstatbarhp(m_s, colour, value); break;
        case Scale::Percent: b = buildstatbarpercent(colour, value); break;
        }
        m_out.barRows.back().push_back({key, BarKind::Solid, b});
    }

    // A row of its own under the others holding one gradient bar.
    void gradientRow(const QString &key, const QString &colour, double length)
    {
        // The length is taken as given, without the scaling that bar applies, so the caller works
        // it out.
        m_out.barRows.push_back({{key, BarKind::Gradient, {colour, length}}});
    }

    StatSection finish(QString sumLine)
    {
        m_out.sumLine = std::move(sumLine);
        // A member is not moved out implicitly, hence the explicit move. The builder is spent
        // afterwards and must not take more parts.
        return std::move(m_out);
    }

private:
    const S &m_s;
    const Translations &m_tr;
    Scale m_scale;
    StatSection m_out;
};

// Per piece, the fields the legends read.
struct PieceFields {
    const char16_t *name; // "a1".."a5"
    Swatch colour;
    // Each percent field is a sub-stat with its own switch; the flatFrom fields below hold the
    // points that percent is worth.
    double S::*atkPercent;
    bool S::*atkPercentOn;
    int S::*atk;
    bool S::*atkOn;
    double S::*hpPercent;
    bool S::*hpPercentOn;
    int S::*hp;
    bool S::*hpOn;
    double S::*defPercent;
    bool S::*defPercentOn;
    int S::*def;
    bool S::*defOn;
    double S::*erPercent;
    bool S::*erPercentOn;
    double S::*crPercent;
    bool S::*crPercentOn;
    double S::*cdPercent;
    bool S::*cdPercentOn;
    double S::*flatFromAtkPercent;
    double S::*flatFromHpPercent;
    double S::*flatFromDefPercent;
};

// Pastes n into the field names. The HP amount comes as a parameter because its spelling differs
// between pieces: a1percenthp but a3percentHP. The values are positional, so their order has to
// match PieceFields; several members have the same type, and a swapped pair would compile and show
// the wrong stat.
#define PIECE(n, colour, hpFlat)                                                                            \
    PieceFields                                                                                             \
    {                                                                                                       \
        u"a" #n, colour, &S::stat##n##atkpercent, &S::stat##n##atkpercentOn, &S::stat##n##atk,              \
            &S::stat##n##atkOn, &S::stat##n##hppercent, &S::stat##n##hppercentOn, &S::stat##n##hp,          \
            &S::stat##n##hpOn, &S::stat##n##defpercent, &S::stat##n##defpercentOn, &S::stat##n##def,        \
            &S::stat##n##defOn, &S::stat##n##ERpercent, &S::stat##n##ERpercentOn, &S::stat##n##CRpercent,   \
            &S::stat##n##CRpercentOn, &S::stat##n##CDpercent, &S::stat##n##CDpercentOn,                     \
            &S::a##n##percentatk, &S::hpFlat, &S::a##n##percentdef                                          \
    }

// Index 0 is a1. Loops over the last three pieces start at index 2 and pair Pieces[n] with Mains[n
// - 2].
const std::array<PieceFields, 5> Pieces{
    PIECE(1, Swatch::Yellow, a1percenthp), PIECE(2, Swatch::Pink, a2percenthp),
    PIECE(3, Swatch::BlueGrey, a3percentHP), PIECE(4, Swatch::Purple, a4percentHP),
    PIECE(5, Swatch::Teal, a5percentHP),
};
#undef PIECE

// The sands, goblet and circlet main stats.
struct MainFields {
    // Compared with a MainStatCategory value: a piece has one main stat, so at most one of the
    // ATK, HP and DEF pairs below is shown for it.
    int S::*category;
    double S::*atkPercentMain;
    double S::*atkMainFlat;
    double S::*hpPercentMain;
    double S::*hpMainFlat;
    double S::*defPercentMain;
    double S::*defMainFlat;
};

const std::array<MainFields, 3> Mains{{
    {&S::artifact3mainstatcat, &S::a3atkpercentMain, &S::a3percentatkMain, &S::a3HPpercentMain,
     &S::a3percentHPMain, &S::a3defpercentMain, &S::a3percentdefMain},
    {&S::artifact4mainstatcat, &S::a4atkpercentMain, &S::a4percentatkMain, &S::a4HPpercentMain,
     &S::a4percentHPMain, &S::a4defpercentMain, &S::a4percentdefMain},
    {&S::artifact5mainstatcat, &S::a5atkpercentMain, &S::a5percentatkMain, &S::a5HPpercentMain,
     &S::a5percentHPMain, &S::a5defpercentMain, &S::a5percentdefMain},
}};

// Pieces[2] with "percent" gives "a3percent". The suffix keeps the main, percent and flat parts of
// a piece apart.
QString pieceKey(const PieceFields &p, const char *what)
{
    return QString::fromUtf16(p.name) + QLatin1String(what);
}

// Builds the attack section. Percent terms are worked out on the basic attack as base * percent /
// 100, while a few convert HP, DEF, energy recharge or another character's attack. Buffs run
// through term, which prints the same value it draws; the artifact parts print amounts already in
// the state.
StatSection atkSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("atk"), Scale::Flat);
    const int R = s.weaponref;
    const QString &cc = s.currentcharacter;
    // As a double, so that base * 18 / 100 keeps its fraction whatever the operand types: 803
    // gives 144.54, not 144.
    const double base = s.basicatk;
    const QString accentTeal = accentColor(Swatch::Teal, 200);

    b.add(true, u"level"_qs, b.t(u"level"_qs), stored(s.levelatk), col(Swatch::Red), s.levelatk);
    b.add(true, u"weapon"_qs, b.t(u"weapon"_qs), stored(s.weaponatk), col(Swatch::Blue), s.weaponatk);
    {
        const double v = base * s.levelatkpercent / 100;
        b.add(s.levelatkpercent != 0, u"levelpercent"_qs, b.pct(u"level"_qs, stored(s.levelatkpercent)), one(v),
              col(Swatch::Red), v);
    }
    b.add(s.manualbasicatkOn, u"basicatk"_qs, b.t(u"Basic ATK"_qs), stored(s.manualbasicatk), col(Swatch::Pink, 900),
          s.manualbasicatk);
    b.add(s.weaponatkpercent != 0, u"weaponpercent"_qs, b.pct(u"weapon"_qs, stored(s.weaponatkpercent)),
          one(s.weaponatkpercentstat), col(Swatch::Green), s.weaponatkpercentstat);
    b.split(s.stat1atkOn, s.stat1atkOn, u"a1flat"_qs, b.t(u"a1"_qs), one(s.stat1atk), col(Swatch::Red),
            col(Swatch::Yellow), s.stat1atk);
    b.add(s.stat1atkpercentOn, u"a1percent"_qs, b.pct(u"a1"_qs, stored(s.stat1atkpercent)), one(s.a1percentatk),
          col(Swatch::Yellow, 700), s.a1percentatk);
    // Shown without a condition, unlike the parts around it; a2 gets a main and a percent part but
    // no separate flat one.
    b.add(true, u"a2main"_qs, b.t(u"a2"_qs), stored(s.a2atk), col(Swatch::Pink), s.a2atk);
    b.add(s.stat2atkpercentOn, u"a2percent"_qs, b.pct(u"a2"_qs, stored(s.stat2atkpercent)), one(s.a2percentatk),
          col(Swatch::Pink, 700), s.a2percentatk);
    // Three possible parts per piece: the main stat if it is an ATK percentage, the percent
    // sub-stat and the flat sub-stat. For n = 3 this is a4 with Mains[1].
    for (std::size_t n = 2; n < Pieces.size(); ++n) {
        const PieceFields &p = Pieces[n];
        const MainFields &m = Mains[n - 2];
        const QString name = QString::fromUtf16(p.name);
        // The . in m.category binds tighter than .*, so this reads the state field that m.category
        // points to.
        b.add(s.*m.category == MainStatCategory::ATKpercent, pieceKey(p, "main"),
              b.pct(name, stored(s.*m.atkPercentMain)), one(s.*m.atkMainFlat), col(p.colour), s.*m.atkMainFlat);
        b.add(s.*p.atkPercentOn, pieceKey(p, "percent"), b.pct(name, stored(s.*p.atkPercent)),
              one(s.*p.flatFromAtkPercent), col(p.colour), s.*p.flatFromAtkPercent);
        b.add(s.*p.atkOn, pieceKey(p, "flat"), b.t(name), one(s.*p.atk), col(p.colour, 700), s.*p.atk);
    }

    // Derives the text from the value it draws, so the two cannot drift apart; only the percentage
    // in the label is given separately.
    auto term = [&](bool shown, const QString &key, const QString &label, const QString &colour, double v) {
        b.add(shown, key, label, one(v), colour, v);
    };
    // The percentage stands twice, in the literal label suffix and in the factor, and both need
    // the same edit. This holds for the other lit labels below.
    term(s.pyro2On, u"pyro2"_qs, b.lit(u"2 Pyro"_qs, u"%(25)"_qs), col(Swatch::Red), base * 25 / 100);
    term(s.tena4pOn, u"tena4team"_qs, b.lit(u"Tenacity4"_qs, u"%(20)"_qs), col(Swatch::Yellow, 400),
         base * 20 / 100);
    term(s.nob4pOn, u"nob4team"_qs, b.lit(u"Noblesse4"_qs, u"%(20)"_qs), col(Swatch::Blue, 400), base * 20 / 100);
    term(s.gladiator2pc, u"gladiator2"_qs, b.lit(u"Gladiator2"_qs, u"%(18)"_qs), col(Swatch::Red), base * 18 / 100);
    term(s.echo2pc, u"echo2"_qs, b.lit(u"Echoes2"_qs, u"%(18)"_qs), col(Swatch::LightGreen, 400), base * 18 / 100);
    term(s.vermillion2pc, u"vermillion2"_qs, b.lit(u"Vermillion2"_qs, u"%(18)"_qs), col(Swatch::Purple, 400),
         base * 18 / 100);
    // The 8 points count even with no stack; three stacks give 38%.
    term(s.vermillion4pc, u"vermillion4"_qs, b.pct(u"Vermillion4"_qs, whole(8 + 10 * s.vermillion4pcstack)),
         col(Swatch::DeepPurple, 400), base * (8 + 10 * s.vermillion4pcstack) / 100);
    term(s.reminiscenceofshime2pc, u"shime2"_qs, b.lit(u"Reminiscence2"_qs, u"%(18)"_qs), col(Swatch::Red),
         base * 18 / 100);
    // The label key is the one nob4team uses, but the part key differs, so both can stand in the
    // section together.
    term(s.royal4pc, u"royal4"_qs, b.lit(u"Noblesse4"_qs, u"%(20)"_qs), col(Swatch::Blue), base * 20 / 100);
    term(s.prototypecrescentpassiveOn, u"crescent"_qs, b.pct(u"Unreturning"_qs, one(27 + 9 * R)), accentTeal,
         base * (27 + 9 * R) / 100);
    term(s.deathmatchpassive1On, u"deathmatch1"_qs, b.pct(u"Gladiator"_qs, one(12 + 4 * R)), accentTeal,
         base * (12 + 4 * R) / 100);
    term(s.deathmatchpassive2On, u"deathmatch2"_qs, b.pct(u"Gladiator"_qs, one(18 + 6 * R)), accentTeal,
         base * (18 + 6 * R) / 100);
    // The label states the percentage of a single stack, 3.2 at refinement 1, while the amount is
    // multiplied by the stack count: five stacks on a base of 800 give 128.
    term(s.primordialjadewingedspearpassive1On, u"jadespear"_qs,
         b.pct(u"Eagle Spear of Justice"_qs, one(2.5 + 0.7 * R)), accentTeal,
         base * (2.5 + 0.7 * R) / 100 * s.primordialjadewingedspearstack);
    term(s.dragonslayerOn, u"dragonslayer"_qs, b.lit(u"Dragon Slayers"_qs, u"%(48)"_qs), col(Swatch::Grey),
         base * 48 / 100);
    if (s.bennetqOn) {
        // The bonus scales with bennetbasicatk, not with this section's base. A level without a
        // table entry counts as 0, and bennetc1On adds 20 points: a table value of 100 on 700
        // gives 840 with it.
        const double bennetq = lookup(S::bennetqtable, talentLevelKeyFor(s.bennetqlv)).value_or(0.0);
        term(true, u"bennet"_qs, b.t(u"Bennet(burst)"_qs), col(Swatch::Red),
             double(s.bennetbasicatk) * (bennetq + (s.bennetc1On ? 20 : 0)) / 100);
    }
    if (s.kujoeOn) {
        const double kujoe = lookup(S::kujoetable, talentLevelKeyFor(s.kujoelv)).value_or(0.0);
        term(true, u"kujo"_qs, b.t(u"Kujo(skill)"_qs), col(Swatch::Purple), double(s.kujobasicatk) * kujoe / 100);
    }
    const QString manual = b.t(u"Manual"_qs) + u':';
    term(s.manualatkOn, u"manualflat"_qs, manual + b.t(u"ATK"_qs), col(Swatch::Red, 300), s.manualatk);
    term(s.manualatkpercentOn, u"manualpercent"_qs, manual + b.pct(u"ATK"_qs, stored(s.manualatkpercent)),
         col(Swatch::Red, 300), base * s.manualatkpercent / 100);
    term(s.thunderingpulsepassive1On, u"thunderingpulse"_qs, b.pct(u"Rule by Thunder1"_qs, one(15 + 5 * R)),
         col(Swatch::Purple), base * (15 + 5 * R) / 100);
    // Unlike the jade spear term, the label already includes the stacks: two stacks at refinement
    // 1 read 24%.
    term(s.blackclifflongswordpassiveOn && s.blackclifflongswordstack > 0, u"blackcliff"_qs,
         b.pct(u"Press the Advantage"_qs, one((9 + 3 * R) * s.blackclifflongswordstack)), kBlack,
         base * (9 + 3 * R) / 100 * s.blackclifflongswordstack);
    // Taken from total HP, so 20000 at refinement 1 gives 20000 * 1.2 / 100 = 240; the label
    // therefore carries no percentage.
    term(s.jadecutterpassiveOn, u"jadecutter"_qs, b.t(u"Protector's Virtue"_qs), col(Swatch::Green),
         s.allHP * (0.9 + 0.3 * R) / 100);
    if (s.engulfinglightningpassive1On) {
        // Turns energy recharge above 100 into attack percent, with a limit. At refinement 1, 250
        // gives 150 * 28 / 100 = 42, while 400 would give 84 and is held at 80.
        double e = (s.allER - 100) * (21 + 7 * R) / 100;
        if (e >= 70 + 10 * R)
            e = 70 + 10 * R;
        term(true, u"engulfing"_qs, b.pct(u"Timeless Dream"_qs, one(e)), col(Swatch::Purple, 300), base / 100 * e);
    }
    const bool homa = s.weapon == u"homa";
    // The two parts add up: the first counts whenever the weapon is held, the second only with
    // lowhpOn. On 30000 HP at refinement 1 they are worth 240 and 300.
    term(homa, u"homa1"_qs, b.t(u"Reckless Cinnabar1"_qs), col(Swatch::Red), s.allHP * (0.6 + 0.2 * R) / 100);
    term(homa && s.lowhpOn, u"homa2"_qs, b.t(u"Reckless Cinnabar2"_qs), col(Swatch::Amber),
         s.allHP * (0.8 + 0.2 * R) / 100);
    if (cc == u"hutao" && s.paramitapapilioOn) {
        const double p =
            s.allHP * talentValue(u"hutao", u"paramita atk increase", talentLevelKeyFor(s.eskilllv)).value_or(0.0) / 100;
        // The gain stops at four times the basic attack, 3200 for a base of 800, however high HP
        // is.
        const double cap = 4 * base;
        term(true, u"paramita"_qs, b.t(u"Paramita Papilio"_qs), col(Swatch::Red), p > cap ? cap : p);
    }
    term(s.weapon == u"brokenpines", u"brokenpines1"_qs, b.pct(u"Rebel's Banner-Hymn1"_qs, one(12 + 4 * R)),
         accentColor(Swatch::LightBlue, 200), base * (12 + 4 * R) / 100);
    term(s.brokenpinespassive2On, u"brokenpines2"_qs, b.pct(u"Rebel's Banner-Hymn2"_qs, one(15 + 5 * R)), accentTeal,
         base * (15 + 5 * R) / 100);
    term(s.pale4pc && s.pale4pcstack > 0, u"pale4"_qs, b.t(u"pale4"_qs), col(Swatch::BlueGrey, 300),
         base * 9 * s.pale4pcstack / 100);
    const bool wolf = s.weapon == u"wolf";
    term(wolf, u"wolf1"_qs, b.pct(u"Wolfish Tracker1"_qs, one(15 + 5 * R)), col(Swatch::Red, 300),
         base * (15 + 5 * R) / 100);
    term(wolf && s.wolfpassive2On, u"wolf2"_qs, b.pct(u"Wolfish Tracker2"_qs, one(30 + 10 * R)),
         col(Swatch::Red, 400), base * (30 + 10 * R) / 100);
    // The same stacks also give defSection an equal percentage of DEF, so the two formulas go
    // together.
    term(s.weapon == u"whiteblind", u"whiteblind"_qs, b.pct(u"Whiteblind"_qs, one((4.5 + 1.5 * R) * s.whiteblindstack)),
         col(Swatch::Blue, 300), base * (4.5 + 1.5 * R) * s.whiteblindstack / 100);
    {
        // An active shield doubles the result: five stacks at refinement 1 give 20%, or 40% with
        // the shield.
        const int twice = s.memoryofdustshieldOn ? 2 : 1;
        term((s.weapon == u"unforged" || s.weapon == u"memoryofdust") && s.memoryofduststack != 0,
             u"memoryofdust"_qs, b.pct(u"Golden Majesty"_qs, one((3 + R) * s.memoryofduststack * twice)),
             col(Swatch::Yellow), base * (3 + R) * s.memoryofduststack * twice / 100);
    }
    {
        const int twice = s.vortexshieldOn ? 2 : 1;
        term(s.weapon == u"vortex" && s.vortexstack != 0, u"vortex"_qs,
             b.pct(u"Golden Majesty"_qs, one((3 + R) * s.vortexstack * twice)), col(Swatch::Yellow),
             base * (3 + R) * s.vortexstack * twice / 100);
    }
    if (s.weapon == u"polarstar" && s.polarstarstack != 0) {
        // The fourth stack breaks the even steps: at refinement 1 the shares are 10, 20, 30 and
        // then 48 rather than 40.
        const double share = s.polarstarstack == 4 ? 36 + 12 * R : (7.5 + 2.5 * R) * s.polarstarstack;
        term(true, u"polarstar"_qs, b.pct(u"Polar Star"_qs, one(share)), col(Swatch::Blue, 300), base * share / 100);
    }
    if (cc == u"itto" && s.royaldescentOn) {
        // Converts total DEF into attack: 2000 DEF at 90 percent gives 1800.
        const double v = s.alldef * s.royaldescentbeholdittotheevildef2atkpercent / 100;
        term(true, u"itto"_qs, b.t(u"Royal Descent:Behold, Itto the Evil"_qs) + u'(' + one(v) + u')',
             col(Swatch::Yellow), v);
    }
    // Only buff value 1 gives attack, 60% at refinement 1; value 3 appears as mastery in the
    // reaction panel.
    term(s.weapon == u"widsith" && s.widsithbuff == 1, u"widsith"_qs, b.t(u"The Widsith"_qs), col(Swatch::Grey),
         base * (45 + 15 * R) / 100);
    term(cc == u"xiangling" && s.bewareitssuperhotOn, u"xiangling"_qs,
         b.lit(u"Beware,It's Super Hot"_qs, u"%(10)"_qs), col(Swatch::Red), base * 10 / 100);
    if (s.elegyfortheendbuffOn || s.freedomswornbuffOn) {
        // One part whichever buff gives it, so the bar stays the same object.
        const bool both = s.elegyfortheendbuffOn && s.freedomswornbuffOn;
        // With both buffs on, the bonus counts once at the higher refinement: 1 and 3 give 15 + 5
        // * 3 = 30%, not 20 + 30.
        const int f = both ? std::max(s.elegyfortheendref, s.freedomswornref)
                           : (s.elegyfortheendbuffOn ? s.elegyfortheendref : s.freedomswornref);
        const QString key = both                     ? u"Millennial Movement"_qs
                            : s.elegyfortheendbuffOn ? u"Elegy for the End"_qs
                                                     : u"Freedom-Sworn"_qs;
        term(true, u"millennial"_qs, b.pct(key, whole(15 + 5 * f)), col(Swatch::Blue, 600), base * (15 + 5 * f) / 100);
    }
    // Grows by 14% with the count, whereas the mastery part of the same set in the reaction panel
    // shrinks with it.
    term(s.glideddream4pc, u"glided4"_qs, b.pct(u"glided4"_qs, whole(14 * s.glideddream4pccount)),
         col(Swatch::BlueGrey), base * 14 * s.glideddream4pccount / 100);

    // All three figures are stored totals, so a term added to the stat pass but not here changes
    // this line and leaves the bars short.
    return b.finish(b.t(u"ATK"_qs) + u':' + stored(s.basicatk) + u" + "_qs + one(s.bonusatk) + u" = "_qs +
                    one(s.allatk));
}

// Builds the HP section on the same plan as atkSection, with the level HP as base for the
// percentages and the HP scale for the bars.
StatSection hpSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("hp"), Scale::HP);
    const int R = s.weaponref;
    const QString &cc = s.currentcharacter;
    const double base = s.lvlhp;

    b.add(true, u"level"_qs, b.t(u"level"_qs), stored(s.lvlhp), col(Swatch::Red), s.lvlhp);
    b.split(s.weaponHPpercentstat > 0, s.weaponHPpercent != 0, u"weaponpercent"_qs,
            b.pct(u"weapon"_qs, stored(s.weaponHPpercent)), one(s.weaponHPpercentstat), col(Swatch::Blue),
            col(Swatch::Blue), s.weaponHPpercentstat);
    b.add(s.stat1hpOn, u"a1flat"_qs, b.t(u"a1"_qs), one(s.stat1hp), col(Swatch::Yellow), s.stat1hp);
    b.add(s.stat1hppercentOn, u"a1percent"_qs, b.pct(u"a1"_qs, stored(s.stat1hppercent)), one(s.a1percenthp),
          col(Swatch::Yellow, 700), s.a1percenthp);
    // This main stat is flat HP and has no switch, so it is shown without a condition.
    b.add(true, u"a1main"_qs, b.t(u"a1"_qs), stored(s.a1hp), col(Swatch::Yellow), s.a1hp);
    b.split(s.stat2hpOn, s.stat2hpOn, u"a2flat"_qs, b.t(u"a2"_qs), one(s.stat2hp), col(Swatch::Pink, 700),
            col(Swatch::Pink), s.stat2hp);
    b.split(s.stat2hppercentOn, s.stat2hppercentOn, u"a2percent"_qs, b.pct(u"a2"_qs, stored(s.stat2hppercent)),
            one(s.a2percenthp), col(Swatch::Pink), col(Swatch::Pink, 700), s.a2percenthp);
    for (std::size_t n = 2; n < Pieces.size(); ++n) {
        const PieceFields &p = Pieces[n];
        const MainFields &m = Mains[n - 2];
        const QString name = QString::fromUtf16(p.name);
        b.add(s.*m.category == MainStatCategory::HPpercent, pieceKey(p, "main"),
              b.pct(name, stored(s.*m.hpPercentMain)), one(s.*m.hpMainFlat), col(p.colour), s.*m.hpMainFlat);
        b.add(s.*p.hpPercentOn, pieceKey(p, "percent"), b.pct(name, stored(s.*p.hpPercent)),
              one(s.*p.flatFromHpPercent), col(p.colour), s.*p.flatFromHpPercent);
        b.add(s.*p.hpOn, pieceKey(p, "flat"), b.t(name), one(s.*p.hp), col(p.colour, 700), s.*p.hp);
    }

    auto term = [&](bool shown, const QString &key, const QString &label, const QString &colour, double v) {
        b.add(shown, key, label, one(v), colour, v);
    };
    term(s.jadecutterpassiveOn, u"jadecutter"_qs, b.pct(u"Protector's Virtue"_qs, one(15 + 5 * R)),
         col(Swatch::Green), base * (15 + 5 * R) / 100);
    term(s.weapon == u"homa", u"homa"_qs, b.pct(u"Reckless Cinnabar1"_qs, one(15 + 5 * R)), col(Swatch::Red),
         base * (15 + 5 * R) / 100);
    term(s.tenacity2pc, u"tenacity2"_qs, b.lit(u"Tenacity2"_qs, u"%(20)"_qs), col(Swatch::Yellow, 300), base * 0.2);
    // Needs three stacks or more and does not grow beyond that.
    term(cc == u"ayato" && s.ayatoc2On && s.namisenstack >= 3, u"ayatoc2"_qs,
         b.lit(u"Ayato Constellation2"_qs, u"%(50)"_qs), col(Swatch::Blue, 300), base * 0.5);
    term(s.weapon == u"aqua", u"aqua"_qs, b.pct(u"Aqua Simulacra"_qs, one(12 + 4 * R)), col(Swatch::Indigo, 200),
         base * (12 + 4 * R) / 100);
    // Values below 4 count 6% each, so 3 gives 18%; the full four is a separate part with a fixed
    // 30% instead of 24%.
    term(cc == u"yelan" && s.yelanpartynum < 4, u"yelanparty"_qs,
         b.pct(u"Turn Control"_qs, one(6 * s.yelanpartynum)), col(Swatch::Blue, 300),
         base * 6 * s.yelanpartynum / 100);
    term(cc == u"yelan" && s.yelanpartynum == 4, u"yelanparty4"_qs, b.lit(u"Turn Control"_qs, u"%(30)"_qs),
         col(Swatch::Blue, 300), base * 0.3);
    term(cc == u"yelan" && s.yelanc4On, u"yelanc4"_qs, b.pct(u"Yelan Constellation4"_qs, one(10 * s.yelanc4stack)),
         col(Swatch::Blue, 600), base * 10 * s.yelanc4stack / 100);
    term(s.hydro2On, u"hydro2"_qs, b.lit(u"2 Hydro"_qs, u"%(25)"_qs), col(Swatch::Blue), base * 0.25);
    term(s.manualhppercentOn, u"manualpercent"_qs,
         b.t(u"Manual"_qs) + u':' + b.pct(u"HP"_qs, stored(s.manualhppercent)), col(Swatch::Red, 300),
         base * s.manualhppercent / 100);

    return b.finish(b.t(u"HP"_qs) + u':' + stored(s.lvlhp) + u" + "_qs + one(s.bonusHP) + u" = "_qs + one(s.allHP));
}

// Builds the DEF section. Percentages are taken of the level DEF, while flat sub-stats and the
// Gorou table value are used as they are.
StatSection defSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("def"), Scale::Flat);
    const int R = s.weaponref;
    const double base = s.lvldef;

    b.add(true, u"level"_qs, b.t(u"level"_qs), stored(s.lvldef), col(Swatch::Red), s.lvldef);
    b.add(s.weapondefpercentstat != 0, u"weaponpercent"_qs, b.pct(u"weapon"_qs, stored(s.weapondefpercent)),
          one(s.weapondefpercentstat), col(Swatch::Blue), s.weapondefpercentstat);
    for (std::size_t n = 0; n < Pieces.size(); ++n) {
        const PieceFields &p = Pieces[n];
        const QString name = QString::fromUtf16(p.name);
        // Pieces 0 and 1 have no entry in Mains, so they must be finished before n - 2 is formed,
        // which would wrap around for an unsigned n.
        if (n < 2) {
            b.add(s.*p.defOn, pieceKey(p, "flat"), b.t(name), one(s.*p.def), col(p.colour), s.*p.def);
            b.add(s.*p.defPercentOn, pieceKey(p, "percent"), b.pct(name, stored(s.*p.defPercent)),
                  one(s.*p.flatFromDefPercent), col(p.colour, 700), s.*p.flatFromDefPercent);
            continue;
        }
        const MainFields &m = Mains[n - 2];
        b.add(s.*m.category == MainStatCategory::DEFpercent, pieceKey(p, "main"),
              b.pct(name, stored(s.*m.defPercentMain)), one(s.*m.defMainFlat), col(p.colour), s.*m.defMainFlat);
        b.add(s.*p.defPercentOn, pieceKey(p, "percent"), b.pct(name, stored(s.*p.defPercent)),
              one(s.*p.flatFromDefPercent), col(p.colour), s.*p.flatFromDefPercent);
        b.add(s.*p.defOn, pieceKey(p, "flat"), b.t(name), one(s.*p.def), col(p.colour, 700), s.*p.def);
    }

    auto term = [&](bool shown, const QString &key, const QString &label, const QString &colour, double v) {
        b.add(shown, key, label, one(v), colour, v);
    };
    // This flag raises attack and DEF alike; atkSection shows its other half with the same
    // formula.
    term(s.deathmatchpassive1On, u"deathmatch1"_qs, b.pct(u"Gladiator"_qs, one(12 + 4 * R)),
         accentColor(Swatch::Teal, 200), base * (12 + 4 * R) / 100);
    term(s.weapon == u"redhorn", u"redhorn"_qs, b.pct(u"Gokadaiou Otogibanashi"_qs, one(21 + 7 * R)),
         col(Swatch::Brown, 200), base * (21 + 7 * R) / 100);
    term(s.weapon == u"whiteblind", u"whiteblind"_qs, b.pct(u"Whiteblind"_qs, one((4.5 + 1.5 * R) * s.whiteblindstack)),
         col(Swatch::Blue, 300), base * (4.5 + 1.5 * R) * s.whiteblindstack / 100);
    term(s.husk2pc, u"husk2"_qs, b.lit(u"husk2"_qs, u"%(30)"_qs), col(Swatch::Yellow, 800), base * 30 / 100);
    term(s.husk4pc && s.husk4pcstack > 0, u"husk4"_qs, b.pct(u"husk4"_qs, one(6 * s.husk4pcstack)),
         col(Swatch::Yellow, 900), base * 6 * s.husk4pcstack / 100);
    term(s.grimheart2On && s.grimheartstack > 0, u"grimheart"_qs, b.pct(u"Grimheart"_qs, one(30 * s.grimheartstack)),
         col(Swatch::Yellow, 900), base * 30 * s.grimheartstack / 100);
    if (s.goroue1On)
        term(true, u"goroue"_qs, b.t(u"Gorou(skill:1 geo)"_qs), col(Swatch::Yellow, 800),
             lookup(S::gorouetable, talentLevelKeyFor(s.gorouelv)).value_or(0.0));
    term(s.goroutalentOn, u"goroutalent"_qs, b.lit(u"Gorou(talent)"_qs, u"%(25)"_qs), col(Swatch::Yellow, 700),
         base * 25 / 100);
    term(s.manualdefpercentOn, u"manualpercent"_qs,
         b.t(u"Manual"_qs) + u':' + b.pct(u"DEF"_qs, stored(s.manualdefpercent)), col(Swatch::Red, 300),
         base * s.manualdefpercent / 100);

    return b.finish(b.t(u"DEF"_qs) + u':' + stored(s.lvldef) + u" + "_qs + one(s.bonusdef) + u" = "_qs +
                    one(s.alldef));
}

// Builds the energy recharge section. The values are percentage points already, so they are drawn
// as they are, with no base to multiply.
StatSection erSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("er"), Scale::Percent);
    const int R = s.weaponref;
    const QString percent = QStringLiteral("%");

    b.add(true, u"base"_qs, b.t(u"baseER"_qs) + percent, stored(s.baseER), col(Swatch::Red), s.baseER);
    b.add(s.weaponERpercent != 0, u"weapon"_qs, b.t(u"weapon"_qs) + percent, stored(s.weaponERpercent),
          col(Swatch::Blue), s.weaponERpercent);
    b.add(s.stat1ERpercentOn, u"a1sub"_qs, b.t(u"a1"_qs) + percent, stored(s.stat1ERpercent), col(Swatch::Yellow, 700),
          s.stat1ERpercent);
    b.add(s.stat2ERpercentOn, u"a2sub"_qs, b.t(u"a2"_qs) + percent, stored(s.stat2ERpercent), col(Swatch::Pink, 700),
          s.stat2ERpercent);
    // Only a3 is tested for a recharge main stat, which is why this stands outside the loop and
    // the loop handles sub-stats alone.
    b.add(s.artifact3mainstatcat == MainStatCategory::SandsER, u"a3main"_qs, b.t(u"a3"_qs) + percent,
          stored(s.a3ERpercentMain), col(Swatch::BlueGrey), s.a3percentERMain);
    for (std::size_t n = 2; n < Pieces.size(); ++n) {
        const PieceFields &p = Pieces[n];
        b.add(s.*p.erPercentOn, pieceKey(p, "sub"), b.t(QString::fromUtf16(p.name)) + percent, stored(s.*p.erPercent),
              col(p.colour), s.*p.erPercent);
    }
    b.add(s.tsuba2pc, u"tsuba2"_qs, b.t(u"Emblem of Severed Fate"_qs) + percent, u"20"_qs, col(Swatch::DeepPurple), 20);
    b.add(s.engulfinglightningpassive2On, u"engulfing"_qs, b.t(u"Timeless Dream"_qs), whole(25 + 5 * R),
          col(Swatch::Amber), 25 + 5 * R);
    b.add(s.manualERpercentOn, u"manual"_qs, b.t(u"Manual"_qs), one(s.manualERpercent), col(Swatch::Red, 300),
          s.manualERpercent);

    return b.finish(b.t(u"Energy Recharge"_qs) + u':' + stored(s.baseER) + u"% + "_qs + one(s.bonusER) + u"% = "_qs +
                    one(s.allER) + percent);
}

// Lists the sources of shield strength as percentage points. basicPanel calls it only when the
// stored bonus is not 0, so there is no placeholder for an empty section.
StatSection shieldSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("shield"), Scale::Percent);
    const int R = s.weaponref;
    b.add(s.tenacity4pc, u"tenacity4"_qs, b.t(u"Tenacity4"_qs), u"30"_qs, col(Swatch::Yellow, 300), 30);
    b.add(s.bolide2pc, u"bolide2"_qs, b.t(u"Bolide2"_qs), u"35"_qs, col(Swatch::Orange, 300), 35);
    b.add(s.weapon == u"vortex", u"vortex"_qs, b.t(u"Golden Majesty"_qs), whole(15 + 5 * R), col(Swatch::Yellow),
          15 + 5 * R);
    b.add(s.geo2On, u"geo2"_qs, b.t(u"2 Geo"_qs), u"15"_qs, col(Swatch::Yellow, 300), 15);
    // Five points per stack; the part stays, with 0, while zhonglieOn is set without stacks.
    b.add(s.currentcharacter == u"zhongli" && s.zhonglieOn, u"zhongli"_qs, b.t(u"Resonant Waves"_qs),
          stored(5 * s.resonantwavesstack), col(Swatch::Amber), 5 * s.resonantwavesstack);
    return b.finish(b.t(u"Shield Strength"_qs) + u':' + one(s.bonusshieldstrength) + u'%');
}

// Lists the healing sources in percentage points. The sum line shows outgoing and incoming bonus
// separately and then added, so 15 and 20 end as 35.
StatSection healingSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("healing"), Scale::Percent);
    const int R = s.weaponref;
    b.add(s.currentcharacter == u"kokomi", u"kokomi"_qs, b.t(u"kokomi"_qs), u"25"_qs, col(Swatch::Blue, 300), 25);
    b.add(s.maiden2pc, u"maiden2"_qs, b.t(u"Maiden2"_qs), u"15"_qs, col(Swatch::Pink, 300), 15);
    b.add(s.oceanhued2pc, u"ocean2"_qs, b.t(u"Ocean2"_qs), u"15"_qs, col(Swatch::Blue, 700), 15);
    // 7.5 + 2.5 R is fractional at even refinements, so it keeps its decimals.
    b.add(s.weapon == u"moonglow", u"moonglow"_qs, b.t(u"moonglow"_qs), formatShortest(7.5 + 2.5 * R),
          col(Swatch::Purple, 300), 7.5 + 2.5 * R);
    b.add(s.artifact5mainstatcat == MainStatCategory::CircletHB, u"a5main"_qs, b.t(u"a5"_qs) + u'%',
          stored(s.a5HBmain), col(Swatch::Teal), s.a5HBmain);
    b.add(s.maiden4pc, u"maiden4"_qs, b.t(u"Maiden4"_qs), u"20"_qs, col(Swatch::Pink, 400), 20);
    return b.finish(b.t(u"Healing Bonus"_qs) + u'+' + b.t(u"Incoming Healing Bonus"_qs) + u':' +
                    one(s.bonushealing) + u"% +"_qs + one(s.incomingbonushealing) + u"% ="_qs +
                    one(s.bonushealing + s.incomingbonushealing) + u'%');
}

// Crit sub-stat colours of the flower to the goblet.
const std::array<QString, 4> &critSubColours()
{
    // Built on the first call and shared by both crit sections. Entry n goes with Pieces[n]; a5 is
    // left out because its parts are added by hand.
    static const std::array<QString, 4> colours{col(Swatch::Yellow, 700), col(Swatch::Pink, 700),
                                                col(Swatch::BlueGrey), col(Swatch::Purple)};
    return colours;
}

// Builds the crit rate section in percentage points. Legend and bars are added together except for
// two parts: hutaoc6, whose bar comes later than its entry, and kokomi, whose negative amount gets
// a gradient row of its own.
StatSection critRateSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("cr"), Scale::Percent);
    const int R = s.weaponref;
    const QString &cc = s.currentcharacter;

    b.add(true, u"character"_qs, b.t(u"character"_qs), stored(s.baseCR), col(Swatch::Red), s.baseCR);
    b.add(s.weaponCR != 0, u"weapon"_qs, b.t(u"weapon"_qs), stored(s.weaponCR), col(Swatch::Blue, 700), s.weaponCR);
    for (std::size_t n = 0; n < 4; ++n) {
        const PieceFields &p = Pieces[n];
        b.add(s.*p.crPercentOn, pieceKey(p, "sub"), b.t(QString::fromUtf16(p.name)), stored(s.*p.crPercent),
              critSubColours()[n], s.*p.crPercent);
    }
    const bool crCirclet = s.artifact5mainstatcat == MainStatCategory::CircletCR;
    b.split(crCirclet, crCirclet, u"a5main"_qs, b.t(u"a5"_qs), stored(s.a5CR), col(Swatch::Purple), col(Swatch::Teal),
            s.a5CR);
    b.add(s.stat5CRpercentOn, u"a5sub"_qs, b.t(u"a5"_qs), stored(s.stat5CRpercent), col(Swatch::Teal),
          s.stat5CRpercent);
    b.add(cc == u"ganyu" && s.undividedheartOn, u"ganyu"_qs, b.t(u"Undevided Heart"_qs), u"20"_qs, col(Swatch::Amber),
          20);
    b.add(s.skywardbladepassive1On, u"skywardblade"_qs, b.t(u"Sky-piercing Fang"_qs), whole(3 + R),
          col(Swatch::Amber), 3 + R);
    b.add(s.skywardspinepassive1On, u"skywardspine"_qs, b.t(u"Black Wing"_qs), whole(6 + 2 * R), col(Swatch::Amber),
          6 + 2 * R);
    b.add(s.blizzard4pc, u"blizzard4"_qs, b.t(u"Blizzard Strayer 4 set(cryo)"_qs), u"20"_qs, col(Swatch::Blue, 300),
          20);
    // A second 20 beside the blizzard4 one; with both flags on the set counts 40.
    b.add(s.blizzardfrozen, u"blizzardfrozen"_qs, b.t(u"Blizzard Strayer 4 set(frozen)"_qs), u"20"_qs,
          col(Swatch::Blue, 400), 20);
    b.add(s.cryo2On, u"cryo2"_qs, b.t(u"2 Cryo"_qs), u"15"_qs, col(Swatch::Blue, 200), 15);
    // Hu Tao's bar stands after the manual one while her legend entry comes first.
    b.legendOnly(s.hutaoc6On, u"hutaoc6"_qs, b.t(u"hutao C6"_qs), u"100"_qs, col(Swatch::Grey));
    const bool kokomi = cc == u"kokomi";
    // A label only, since a negative value has no length in the ordinary row.
    b.legendOnly(kokomi, u"kokomi"_qs, b.t(u"kokomi"_qs), u"-100"_qs, col(Swatch::Blue, 300));
    b.add(s.manualCRpercentOn, u"manual"_qs, b.t(u"Manual"_qs), one(s.manualCRpercent), col(Swatch::Red, 300),
          s.manualCRpercent);
    // Has to come before gradientRow: bar appends to the last row, and this one belongs with the
    // other solid bars.
    if (s.hutaoc6On)
        b.bar(u"hutaoc6"_qs, col(Swatch::Grey), 100);
    // Her -100 drawn at 2 pixels per percent, striped so it reads as taken away.
    if (kokomi)
        b.gradientRow(u"kokomi"_qs, col(Swatch::Blue, 300), 200);

    return b.finish(b.t(u"Critical Rate"_qs) + u':' + one(s.baseCR) + u"% + "_qs + one(s.bonusCR) + u"% = "_qs +
                    one(s.allCR) + u'%');
}

// Builds the crit damage section like the crit rate one, but each part has its entry and bar
// together, so add is enough throughout.
StatSection critDamageSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("cd"), Scale::Percent);
    const int R = s.weaponref;

    b.add(true, u"character"_qs, b.t(u"character"_qs), stored(s.baseCD), col(Swatch::Red), s.baseCD);
    b.add(s.weaponCD != 0, u"weapon"_qs, b.t(u"weapon"_qs), stored(s.weaponCD), col(Swatch::Blue), s.weaponCD);
    for (std::size_t n = 0; n < 4; ++n) {
        const PieceFields &p = Pieces[n];
        b.add(s.*p.cdPercentOn, pieceKey(p, "sub"), b.t(QString::fromUtf16(p.name)), stored(s.*p.cdPercent),
              critSubColours()[n], s.*p.cdPercent);
    }
    b.add(s.artifact5mainstatcat == MainStatCategory::CircletCD, u"a5main"_qs, b.t(u"a5"_qs), stored(s.a5CD),
          col(Swatch::Teal), s.a5CD);
    b.add(s.stat5CDpercentOn, u"a5sub"_qs, b.t(u"a5"_qs), stored(s.stat5CDpercent), col(Swatch::Teal),
          s.stat5CDpercent);
    b.add(s.skywardharppassiveOn, u"skywardharp"_qs, b.t(u"Echoing Ballad1"_qs), whole(15 + 5 * R),
          accentColor(Swatch::Teal, 200), 15 + 5 * R);
    b.add(s.manualCDpercentOn, u"manual"_qs, b.t(u"Manual"_qs), one(s.manualCDpercent), col(Swatch::Red, 300),
          s.manualCDpercent);

    return b.finish(b.t(u"Critical Damage"_qs) + u':' + one(s.baseCD) + u"% + "_qs + one(s.bonusCD) + u"% = "_qs +
                    one(s.allCD) + u'%');
}

// Builds the section for crit rate that applies to bursts. One weapon is listed as a source, worth
// 6 at refinement 1 and 7.5 at refinement 2; the sum line prints the stored burstCR.
StatSection burstCritSection(const S &s, const Translations &tr)
{
    SectionBuilder b(s, tr, QStringLiteral("burstcr"), Scale::Percent);
    const int R = s.weaponref;
    // 4.5 + 1.5 R is fractional at even refinements, so it keeps its decimals.
    b.add(s.weapon == u"catch", u"catch"_qs, b.t(u"The Catch"_qs), formatShortest(4.5 + 1.5 * R),
          col(Swatch::LightBlue), 4.5 + 1.5 * R);
    return b.finish(b.t(u"Elemental Burst Critical Rate"_qs) + u':' + one(s.burstCR) + u'%');
}

} // namespace

// Gives the text that goes into the "kind" role of a bar; a kind other than Gradient falls back to
// "solid".
QString barKindName(BarKind kind)
{
    return kind == BarKind::Gradient ? QStringLiteral("gradient") : QStringLiteral("solid");
}

// Puts the sections in display order. ATK, HP, DEF and energy recharge are always present, while
// the last two depend on stored bonuses.
StatPanel basicPanel(const MyHomePageState &s, const Translations &tr)
{
    StatPanel panel;
    panel.title = tr.tr(QStringLiteral("Basic Panel"));
    panel.sections.push_back(atkSection(s, tr));
    panel.sections.push_back(hpSection(s, tr));
    panel.sections.push_back(defSection(s, tr));
    panel.sections.push_back(erSection(s, tr));
    if (s.bonusshieldstrength != 0)
        panel.sections.push_back(shieldSection(s, tr));
    // Goes by the outgoing bonus alone; an incoming bonus does not bring up the section by itself.
    if (s.bonushealing != 0)
        panel.sections.push_back(healingSection(s, tr));
    return panel;
}

// Crit rate and crit damage are always present; the burst section joins them only when burstCR is
// above 0.
StatPanel critPanel(const MyHomePageState &s, const Translations &tr)
{
    StatPanel panel;
    panel.title = tr.tr(QStringLiteral("Crit Panel"));
    panel.sections.push_back(critRateSection(s, tr));
    panel.sections.push_back(critDamageSection(s, tr));
    if (s.burstCR > 0)
        panel.sections.push_back(burstCritSection(s, tr));
    return panel;
}

// The order is the contract with statSectionRows, which fills its values by position: sum line,
// legend, bar rows.
const QStringList &statSectionRoles()
{
    static const QStringList roles{QStringLiteral("sumLine"), QStringLiteral("legend"), QStringLiteral("barRows")};
    return roles;
}

// Declares the child models: legend entries under a section, and bars two levels down, inside
// barRows. The role order has to match the values statSectionRows fills in, or they land under the
// wrong role.
void prepareStatSectionModel(KeyedListModel &model)
{
    model.setChildRoles(QStringLiteral("legend"),
                        {QStringLiteral("colour"), QStringLiteral("label"), QStringLiteral("value")});
    model.setChildRoles(QStringLiteral("barRows"), {QStringLiteral("bars")});
    model.setChildRoles(QStringLiteral("bars"),
                        {QStringLiteral("kind"), QStringLiteral("colour"), QStringLiteral("length")});
}

// Copies the sections into nested keyed rows: section, then legend entries and bar rows, then the
// bars. The order of sections, entries and bars is kept.
std::vector<KeyedRow> statSectionRows(const std::vector<StatSection> &sections)
{
    std::vector<KeyedRow> out;
    out.reserve(sections.size());
    for (const StatSection &section : sections) {
        KeyedRows legend;
        for (const LegendPart &part : section.legend)
            legend.rows.push_back({part.key, {part.row.colour, part.row.label, part.row.value}});
        KeyedRows barRows;
        for (std::size_t i = 0; i < section.barRows.size(); ++i) {
            // An empty row would still make the page build the section's
            // scrolling area, only to hide it.
            if (section.barRows[i].empty())
                continue;
            KeyedRows bars;
            for (const BarPart &part : section.barRows[i])
                bars.rows.push_back({part.key, {barKindName(part.kind), part.bar.colour, part.bar.length}});
            // The index is that of the original row, not of the rows kept, so a row keeps its key
            // when an empty one before it is skipped: the second stays "row1".
            barRows.rows.push_back({QStringLiteral("row") + QString::number(i), {QVariant::fromValue(bars)}});
        }
        out.push_back({section.key,
                       {section.sumLine, QVariant::fromValue(legend), QVariant::fromValue(barRows)}});
    }
    return out;
}
