/*
 * Explains each damage bonus total of the state by listing the sources behind it, then lays the
 * result out as a panel. damageplusPanel asks damageBonusSections for the sections, which calls
 * one function per section; the eight elements share a single function driven by a table. Each of
 * these functions fills a local Builder, testing a source's condition and giving its text, colour
 * and amount. The state is only read, and the totals are taken from it rather than summed here, so
 * the stat pass must have run before. The sections keep the order in which they are pushed, from
 * there to the finished panel.
 */
#include "main_screen/panels/damageplus.h"

#include "core/data/roster.h"
#include "core/format/format.h"
#include "core/lookup.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "main_screen/stats/statkeys.h"

#include <array>

// Every source repeats its term of the stat pass (same condition, same
// expression), so a section's parts add up to the total it explains; the
// sum test over many set-ups holds the two together.

namespace {

using S = MyHomePageState;

QString col(Swatch sw, int shade = 500)
{
    return swatchColor(sw, shade);
}

// An integer formula.
QString whole(double v)
{
    // The cast cuts the fraction towards zero, so 37.5 would print as 37. Values that can carry a
    // fraction go through plain(), one() or noDecimals() instead.
    return formatInt(qint64(v));
}

QString one(double v)
{
    return formatOneDecimal(v);
}

// Formats the double itself instead of casting it first as whole() does. It suits amounts such as
// a quarter of allER, where the text drops the decimals while the bar keeps the exact value.
QString noDecimals(double v)
{
    return formatFixed(v, 0);
}

// A field in its default form: 18 prints "18.0".
QString plain(double v)
{
    return formatShortest(v);
}

// Collects one section's parts in the order of the add() calls, which becomes the order of legend
// and bars. One Builder serves one section: construct it, add the sources, then return finish().
class Builder {
public:
    Builder(const Translations &tr, QString key, QString headerKey, double total, bool rowsOnlyWithTotal)
        : m_tr(tr)
    {
        m_out.key = std::move(key);
        m_out.headerKey = std::move(headerKey);
        // The total is stored as handed in and is never checked against the parts. A part that is
        // missing or has the wrong amount therefore shows up as a legend that does not add up to
        // its header.
        m_out.total = total;
        m_out.rowsOnlyWithTotal = rowsOnlyWithTotal;
    }

    // The label is the translated key.
    void add(bool shown, const QString &key, const QString &text, const QString &colour, double amount)
    {
        // The key serves both as the row's identity and as the text to translate, so renaming one
        // changes the label too. The caller's arguments are evaluated even when shown is false, so
        // they must be valid to compute in every state; sources that need a table lookup are
        // wrapped in an if instead.
        if (shown)
            m_out.parts.push_back({key, m_tr.tr(key), text, colour, amount});
    }

    // Moves the section out, which leaves the Builder without its contents. It must be the last
    // call and may be made only once.
    BonusSection finish() { return std::move(m_out); }

private:
    // Held by reference, so the translations must outlive the Builder. That holds here because
    // each Builder is a local of a function that received them as a parameter.
    const Translations &m_tr;
    BonusSection m_out;
};

// Colours of the sources that appear in more than one section, so a source
// keeps its colour wherever it is listed.
const QString &amos1() { static const QString c = col(Swatch::Orange); return c; }
// Like its neighbours, the colour is a function-local static: it is built on the first call, not
// during program start, and later calls return the same string.
const QString &amos2() { static const QString c = col(Swatch::Orange, 300); return c; }
const QString &shime() { static const QString c = col(Swatch::Red, 300); return c; }
const QString &rust() { static const QString c = col(Swatch::Brown); return c; }
const QString &amatsumi() { static const QString c = col(Swatch::LightBlue, 300); return c; }
const QString &blackSword() { static const QString c = col(Swatch::Grey, 800); return c; }
const QString &shenheHold() { static const QString c = col(Swatch::Cyan, 300); return c; }
const QString &shenhePress() { static const QString c = col(Swatch::Cyan, 600); return c; }
const QString &xiaoBurst() { static const QString c = col(Swatch::Teal, 700); return c; }
const QString &bolide() { static const QString c = col(Swatch::Orange, 700); return c; }
const QString &heartOfDepth() { static const QString c = col(Swatch::Blue, 800); return c; }
const QString &hamayumi() { static const QString c = col(Swatch::Pink, 300); return c; }
const QString &freedom() { static const QString c = col(Swatch::Blue, 600); return c; }
const QString &tighnari() { static const QString c = col(Swatch::Green, 700); return c; }
const QString &polarStar() { static const QString c = col(Swatch::Blue, 300); return c; }
const QString &kagura() { static const QString c = col(Swatch::Pink, 600); return c; }
const QString &stringless() { static const QString c = col(Swatch::LightGreen, 700); return c; }
const QString &haran() { static const QString c = col(Swatch::Indigo, 300); return c; }

// The roster entry may be null. It is needed only for the weapon type in the gladiator condition.
BonusSection normalSection(const S &s, const Translations &tr, const RosterEntry *roster)
{
    Builder b(tr, u"normal"_qs, u"Normal Attack Damage"_qs, s.bonusNormalATKDMGpercent, true);
    const int r = s.weaponref;
    // Text and amount are two separate expressions of the same value, here and in most parts
    // below, so a change to one must be made in the other. At refinement 1 both give 12, at
    // refinement 5 both give 24.
    b.add(s.amospassive1On, u"Strong Willed1"_qs, whole(3 * r + 9), amos1(), 9 + 3 * r);
    // The amount grows per stack: at refinement 1 each stack is worth 8, so 5 stacks give 40. With
    // the passive on and no stacks, the row is still listed with 0.
    b.add(s.amospassive2On, u"Strong Willed2"_qs, whole((2 * r + 6) * s.amosstack), amos2(),
          (6 + 2 * r) * s.amosstack);
    if (s.thunderingpulsepassive2On) {
        // The last step is larger than the first two, so the value cannot be written as stacks
        // times a constant: refinement 1 gives 12, 24 and 40. Every stack value other than 1 and 2
        // takes the last branch.
        const int v = s.thunderingpulsestack == 1 ? 9 + 3 * r : s.thunderingpulsestack == 2 ? 18 + 6 * r : 30 + 10 * r;
        b.add(true, u"Rule by Thunder2"_qs, whole(v), col(Swatch::Purple), v);
    }
    b.add(s.rustpassiveOn, u"Rapid Firing"_qs, whole(10 * r + 30), rust(), 30 + 10 * r);
    b.add(s.reminiscenceofshime4pc, u"Reminiscence4"_qs, u"50"_qs, shime(), 50);
    b.add(s.amatsumikunitsumiOn, u"amatsumi"_qs, u"30"_qs, amatsumi(), 30);
    // With no roster entry the weapon type is unknown, and the row is then listed, because only a
    // known bow or catalyst user rules it out.
    b.add(s.gladiator4pc && !(roster && (roster->wtype == u"bow" || roster->wtype == u"catalyst")),
          u"Gladiator"_qs, u"35"_qs, col(Swatch::Red), 35);
    b.add(s.theblackswordpassiveOn, u"Justice"_qs, whole(5 * r + 15), blackSword(), 15 + 5 * r);
    b.add(s.shenheeholdOn, u"Shenhe(skill:hold)"_qs, u"15"_qs, shenheHold(), 15);
    b.add(s.yunjinc2On, u"Yun Jin(Constellation2)"_qs, u"15"_qs, col(Swatch::Amber), 15);
    b.add(s.currentcharacter == u"xiao" && s.baneofallevilOn, u"Bane of All Evil"_qs,
          plain(s.baneofallevilbonusdmgpercent), xiaoBurst(), s.baneofallevilbonusdmgpercent);
    b.add(s.bolide4pc, u"Bolide4"_qs, u"40"_qs, bolide(), 40);
    b.add(s.heartofdepth4pc, u"HOD4"_qs, u"30"_qs, heartOfDepth(), 30);
    {
        // Full energy doubles the whole bonus, refinement part included: 16 becomes 32 at
        // refinement 1. The charged section has the same structure with a lower base, 12 becoming
        // 24.
        const int v = (12 + 4 * r) * (s.hamayumifullenergyOn ? 2 : 1);
        b.add(s.weapon == u"hamayumi", u"Hamayumi"_qs, whole(v), hamayumi(), v);
    }
    b.add(s.weapon == u"whitetassel", u"White Tassel"_qs, whole(6 * r + 18), col(Swatch::Grey, 400), 18 + 6 * r);
    b.add(s.weapon == u"haran", u"Haran Geppaku Futsu"_qs, whole((5 * r + 15) * s.haranstack), haran(),
          (15 + 5 * r) * s.haranstack);
    b.add(s.currentcharacter == u"ayato" && s.suiyuuOn, u"Kamisato Art:Suiyuu"_qs,
          plain(s.suiyuunormalatkdmgbonuspercent), col(Swatch::Blue, 400), s.suiyuunormalatkdmgbonuspercent);
    // This buff has a refinement of its own, freedomswornref, separate from the weaponref used for
    // the equipped weapon. Mixing the two would give a wrong amount whenever the ranks differ.
    b.add(s.freedomswornbuffOn, u"Freedom-Sworn"_qs, whole(4 * s.freedomswornref + 12), freedom(),
          12 + 4 * s.freedomswornref);
    return b.finish();
}

// Tighnari's passive: 6 % of his mastery, at most 60.
double scholarlyBlade(const S &s)
{
    // A mastery of 500 gives 30, and the cap takes hold above 1000. The charged and burst sections
    // both call this, so the two rows cannot drift apart.
    const double v = s.allEM * 0.06;
    return v > 60 ? 60.0 : v;
}

BonusSection chargedSection(const S &s, const Translations &tr)
{
    Builder b(tr, u"charged"_qs, u"Charged Attack Damage"_qs, s.bonusChargedATKDMGpercent, true);
    const int r = s.weaponref;
    b.add(s.amospassive1On, u"Strong Willed1"_qs, whole(3 * r + 9), amos1(), 9 + 3 * r);
    b.add(s.amospassive2On, u"Strong Willed2"_qs, whole((2 * r + 6) * s.amosstack), amos2(),
          (6 + 2 * r) * s.amosstack);
    b.add(s.troupe4pc, u"Troupe's Dawnlight 4 set"_qs, u"35"_qs, col(Swatch::DeepOrange, 300), 35);
    b.add(s.reminiscenceofshime4pc, u"Reminiscence4"_qs, u"50"_qs, shime(), 50);
    // The one fixed negative amount: the same passive that raises normal attacks by 30 + 10 * r
    // lowers charged ones by 10 at every refinement. The panel lists it in the legend and draws no
    // bar segment for it.
    b.add(s.rustpassiveOn, u"Rapid Firing"_qs, u"-10"_qs, rust(), -10);
    b.add(s.amatsumikunitsumiOn, u"amatsumi"_qs, u"30"_qs, amatsumi(), 30);
    b.add(s.theblackswordpassiveOn, u"Justice"_qs, whole(5 * r + 15), blackSword(), 15 + 5 * r);
    b.add(s.ayakac6On, u"ayakaconstellation6"_qs, u"298"_qs, col(Swatch::LightBlue, 600), 298);
    b.add(s.shenheeholdOn, u"Shenhe(skill:hold)"_qs, u"15"_qs, shenheHold(), 15);
    b.add(s.currentcharacter == u"xiao" && s.baneofallevilOn, u"Bane of All Evil"_qs,
          plain(s.baneofallevilbonusdmgpercent), xiaoBurst(), s.baneofallevilbonusdmgpercent);
    b.add(s.bolide4pc, u"Bolide4"_qs, u"40"_qs, bolide(), 40);
    b.add(s.heartofdepth4pc, u"HOD4"_qs, u"30"_qs, heartOfDepth(), 30);
    {
        const int v = (9 + 3 * r) * (s.hamayumifullenergyOn ? 2 : 1);
        b.add(s.weapon == u"hamayumi", u"Hamayumi"_qs, whole(v), hamayumi(), v);
    }
    b.add(s.freedomswornbuffOn, u"Freedom-Sworn"_qs, whole(4 * s.freedomswornref + 12), freedom(),
          12 + 4 * s.freedomswornref);
    b.add(s.currentcharacter == u"tighnari", u"Scholarly Blade"_qs, one(scholarlyBlade(s)), tighnari(),
          scholarlyBlade(s));
    return b.finish();
}

BonusSection plungeSection(const S &s, const Translations &tr)
{
    // The false at the end keeps the legend and bars visible when the total is 0, unlike the
    // normal and charged sections.
    Builder b(tr, u"plunge"_qs, u"Plunge Damage"_qs, s.bonusPlungeATKDMGpercent, false);
    b.add(s.reminiscenceofshime4pc, u"Reminiscence4"_qs, u"50"_qs, shime(), 50);
    b.add(s.shenheeholdOn, u"Shenhe(skill:hold)"_qs, u"15"_qs, shenheHold(), 15);
    b.add(s.currentcharacter == u"xiao" && s.baneofallevilOn, u"Bane of All Evil"_qs,
          plain(s.baneofallevilbonusdmgpercent), xiaoBurst(), s.baneofallevilbonusdmgpercent);
    b.add(s.freedomswornbuffOn, u"Freedom-Sworn"_qs, whole(4 * s.freedomswornref + 12), freedom(),
          12 + 4 * s.freedomswornref);
    return b.finish();
}

// The parts every element section starts with, and the element's own total.
struct ElementSection {
    // The key has three uses: it names the section, selects the branch in elementSection and is
    // compared with the roster's element, so its spelling must match in all three places.
    const char16_t *key;        // section key, also the roster's element key
    const char16_t *headerKey;
    // Pointers to members name the fields of this element without needing a state. elementSection
    // applies them to its own state as s.*e.total, which lets one function read eight different
    // sets of fields.
    double S::*total;
    double S::*level;
    double S::*weapon;
    double S::*goblet;
    // Compared with the state's artifact4mainstatcat, so the goblet's row appears in the section
    // whose code matches.
    int gobletCode;
    bool rowsOnlyWithTotal;
};

// The order of the entries is the order of the element sections in the panel. Pyro is the only
// entry whose rows disappear while its total is 0.
const std::array<ElementSection, 8> ElementSections{{
    {u"physical", u"Physical Damage", &S::bonusPhysicalDMGpercent, &S::levelPhysicalDMGpercent,
     &S::weaponPhysicalDMGpercent, &S::a4PhysicalDMGpercent, MainStatCategory::GobletPhysical, false},
    {u"pyro", u"Pyro Damage", &S::bonusPyroDMGpercent, &S::levelPyroDMGpercent, &S::weaponPyroDMGpercent,
     &S::a4PyroDMGpercent, MainStatCategory::GobletPyro, true},
    {u"hydro", u"Hydro Damage", &S::bonusHydroDMGpercent, &S::levelHydroDMGpercent, &S::weaponHydroDMGpercent,
     &S::a4HydroDMGpercent, MainStatCategory::GobletHydro, false},
    {u"cryo", u"Cryo Damage", &S::bonusCryoDMGpercent, &S::levelCryoDMGpercent, &S::weaponCryoDMGpercent,
     &S::a4CryoDMGpercent, MainStatCategory::GobletCryo, false},
    {u"electro", u"Electro Damage", &S::bonusElectroDMGpercent, &S::levelElectroDMGpercent,
     &S::weaponElectroDMGpercent, &S::a4ElectroDMGpercent, MainStatCategory::GobletElectro, false},
    {u"anemo", u"Anemo Damage", &S::bonusAnemoDMGpercent, &S::levelAnemoDMGpercent, &S::weaponAnemoDMGpercent,
     &S::a4AnemoDMGpercent, MainStatCategory::GobletAnemo, false},
    {u"geo", u"Geo Damage", &S::bonusGeoDMGpercent, &S::levelGeoDMGpercent, &S::weaponGeoDMGpercent,
     &S::a4GeoDMGpercent, MainStatCategory::GobletGeo, false},
    {u"dendro", u"Dendro Damage", &S::bonusDendroDMGpercent, &S::levelDendroDMGpercent,
     &S::weaponDendroDMGpercent, &S::a4DendroDMGpercent, MainStatCategory::GobletDendro, false},
}};

// Adds the three sources common to all elements from the table entry, then the sources particular
// to the element. The lambdas below hold the parts that several elements share; each branch calls
// them where the row should stand in its legend, so moving a call moves the row.
BonusSection elementSection(const S &s, const Translations &tr, const RosterEntry *roster, const ElementSection &e)
{
    const QString key = QString::fromUtf16(e.key);
    Builder b(tr, key, QString::fromUtf16(e.headerKey), s.*e.total, e.rowsOnlyWithTotal);
    const int r = s.weaponref;
    const QString &cc = s.currentcharacter;

    b.add(s.*e.level != 0, u"character"_qs, plain(s.*e.level), col(Swatch::Red), s.*e.level);
    b.add(s.*e.weapon != 0, u"weapon"_qs, plain(s.*e.weapon), col(Swatch::Blue), s.*e.weapon);
    b.add(s.artifact4mainstatcat == e.gobletCode, u"a4"_qs, plain(s.*e.goblet), col(Swatch::Purple), s.*e.goblet);

    auto mistsplitter1 = [&] {
        b.add(s.mistsplitterpassive1On, u"mistsplitteredge1"_qs, whole(3 * r + 9), col(Swatch::LightBlue),
              9 + 3 * r);
    };
    // Mistsplitter's Emblem only raises the wielder's own element.
    auto mistsplitter2 = [&] {
        // The steps are uneven, as with Rule by Thunder: refinement 1 gives 8, 16 and 28, and any
        // stack value other than 1 and 2 takes the last. Without a roster entry the row is left
        // out, since the wielder's element is unknown.
        const int v = s.mistsplitterstack == 1 ? 6 + 2 * r : s.mistsplitterstack == 2 ? 12 + 4 * r : 21 + 7 * r;
        b.add(s.mistsplitterpassive2On && roster && roster->element == key, u"mistsplitteredge2"_qs, whole(v),
              col(Swatch::LightBlue, 700), v);
    };
    // Four percent of kazuhaem, so 800 gives 32.0. The pyro, hydro, cryo and electro branches call
    // it; anemo, geo and dendro do not.
    auto kazuha = [&] {
        b.add(s.kazuhatOn, u"Kazuha(talent)"_qs, one(s.kazuhaem * 0.04), col(Swatch::Teal, 300),
              s.kazuhaem * 0.04);
    };
    auto haranPart = [&] {
        b.add(s.weapon == u"haran", u"Haran Geppaku Futsu"_qs, whole(3 * r + 9), haran(), 9 + 3 * r);
    };
    auto hunter = [&] {
        b.add(s.weapon == u"hunter", u"Hunter’s Path"_qs, whole(3 * r + 9), col(Swatch::Lime, 700), 9 + 3 * r);
    };

    // A key that matches no branch would keep just the three common parts, so a new table entry
    // needs a branch here for its own sources.
    if (key == u"physical") {
        // The four-piece bonus has no row of its own: at exactly 2 stacks it raises the two-piece
        // row from 25 to 50. Any other stack count leaves it at 25.
        const int pale = s.pale4pc && s.pale4pcstack == 2 ? 50 : 25;
        b.add(s.pale2pc, u"pale2"_qs, whole(pale), col(Swatch::BlueGrey, 300), pale);
        b.add(cc == u"eula" && s.eulac1On, u"Constellation1"_qs, u"30"_qs, col(Swatch::Cyan, 700), 30);
        b.add(s.blood2pc, u"blood2"_qs, u"25"_qs, col(Swatch::Red, 800), 25);
    } else if (key == u"pyro") {
        b.add(cc == u"yoimiya" && s.tricksofthetroublemakerstack != 0, u"Tricks of the Trouble-Maker"_qs,
              whole(2 * s.tricksofthetroublemakerstack), col(Swatch::DeepOrange), 2 * s.tricksofthetroublemakerstack);
        b.add(cc == u"yoimiya" && s.aprocessionofbonfiresOn, u"A Procession of Bonfires"_qs, u"25"_qs,
              col(Swatch::Orange, 400), 25);
        mistsplitter1();
        mistsplitter2();
        {
            // Each stack adds 7.5 to the base of 15, so 3 stacks give 37.5, and plain() is used to
            // keep the half. Stacks count only while the four-piece flag is set, and the row
            // itself depends on the two-piece flag.
            const double v = 15 + (s.witch4pc ? 7.5 * s.witch4pcstack : 0);
            b.add(s.witch2pc, u"witch2"_qs, plain(v), col(Swatch::Red, 700), v);
        }
        b.add(cc == u"hutao" && s.lowhpOn, u"Sanguine Rouge"_qs, u"33"_qs, col(Swatch::Red, 900), 33);
        kazuha();
        haranPart();
        hunter();
        b.add(cc == u"xiangling" && s.xianglingc6On, u"Condensed Pyronado"_qs, u"15"_qs, col(Swatch::Amber, 700),
              15);
    } else if (key == u"hydro") {
        mistsplitter1();
        mistsplitter2();
        kazuha();
        haranPart();
        hunter();
        b.add(s.heartofdepth2pc, u"HOD2"_qs, u"15"_qs, heartOfDepth(), 15);
        b.add(cc == u"xingqiu" && s.bladesamidstraindropsOn, u"Blades Amidst Raindrops"_qs, u"20"_qs,
              col(Swatch::Blue, 300), 20);
        b.add(cc == u"kokomi" && s.kokomic6On, u"Kokomi(Constellation6)"_qs, u"40"_qs, col(Swatch::Pink, 200), 40);
    } else if (key == u"cryo") {
        b.add(s.blizzard2pc, u"Blizzard2"_qs, u"15"_qs, col(Swatch::Blue, 200), 15);
        b.add(s.harmonybetweenheavenandearthOn, u"Harmony between Heaven and Earth"_qs, u"20"_qs,
              col(Swatch::Indigo, 200), 20);
        b.add(s.kantensenmyoublessingOn, u"katen"_qs, u"18"_qs, amatsumi(), 18);
        mistsplitter1();
        mistsplitter2();
        kazuha();
        b.add(s.shenheqOn, u"Shenhe(burst)"_qs, u"15"_qs, col(Swatch::Cyan), 15);
        haranPart();
        hunter();
    } else if (key == u"electro") {
        b.add(s.thunderbird2pc, u"Thundering Fury 2 Set"_qs, u"15"_qs, col(Swatch::DeepPurple, 300), 15);
        mistsplitter1();
        mistsplitter2();
        {
            // Only the part of allER above 100 counts: 250 gives 60. The value is computed for
            // every character, and the condition in add() keeps it to raiden. Below 100 it turns
            // negative, which leaves a legend entry without a bar.
            const double v = (s.allER - 100) * 0.4;
            b.add(cc == u"raiden", u"Enlightened One"_qs, one(v), col(Swatch::Purple, 300), v);
        }
        kazuha();
        b.add(cc == u"yae" && s.yaec4On, u"Yae(Constellation4)"_qs, u"20"_qs, col(Swatch::Pink, 400), 20);
        haranPart();
        hunter();
    } else if (key == u"anemo") {
        mistsplitter1();
        mistsplitter2();
        b.add(s.viridescent2pc, u"VV2"_qs, u"15"_qs, col(Swatch::Green, 400), 15);
        haranPart();
        hunter();
    } else if (key == u"geo") {
        mistsplitter1();
        mistsplitter2();
        // Six per stack, so 4 stacks give 24. Unlike some other stacking sources, it is left out
        // entirely at 0 stacks.
        b.add(s.husk4pc && s.husk4pcstack > 0, u"husk4"_qs, whole(6 * s.husk4pcstack), col(Swatch::Yellow, 900),
              6 * s.husk4pcstack);
        b.add(s.goroue3On, u"Gorou(skill:3 geo)"_qs, u"15"_qs, col(Swatch::Yellow, 800), 15);
        b.add(s.archaic2pc, u"Archaic2"_qs, u"15"_qs, col(Swatch::Amber, 300), 15);
        haranPart();
        hunter();
    } else if (key == u"dendro") {
        mistsplitter1();
        mistsplitter2();
        haranPart();
        hunter();
        b.add(s.deepwood2pc, u"Deepwood2"_qs, u"15"_qs, col(Swatch::LightGreen), 15);
        b.add(cc == u"tighnari" && s.tighnaric2On, u"Tighnari(Constellation2)"_qs, u"20"_qs, tighnari(), 20);
    }
    return b.finish();
}

// Needs no roster entry, since its conditions rest on the weapon, the character and the flags in
// the state.
BonusSection skillSection(const S &s, const Translations &tr)
{
    Builder b(tr, u"skill"_qs, u"Elemental Skill Damage"_qs, s.bonusSkillDMGpercent, false);
    const int r = s.weaponref;
    const QString &cc = s.currentcharacter;
    b.add(s.shenheepressOn, u"Shenhe(skill:press)"_qs, u"15"_qs, shenhePress(), 15);
    b.add(s.weapon == u"polarstar", u"Polar Star"_qs, whole(3 * r + 9), polarStar(), 9 + 3 * r);
    // The pass adds these whatever their value; an entry of 0 would only be noise.
    b.add(cc == u"xiao" && s.dissolutioneondmgpercent != 0, u"Dissolution Eon"_qs, plain(s.dissolutioneondmgpercent),
          col(Swatch::Teal, 400), s.dissolutioneondmgpercent);
    b.add(cc == u"yae" && s.allEM != 0, u"Enlightened Blessing"_qs, one(s.allEM * 0.15), col(Swatch::Pink, 300),
          s.allEM * 0.15);
    // Listed at every stack count, 0 included, so the wielder sees the passive.
    b.add(s.weapon == u"kagura", u"Kagura's Verity"_qs, whole(s.kagurastack * (3 * r + 9)), kagura(),
          (9 + 3 * r) * s.kagurastack);
    b.add(s.weapon == u"thestringless", u"The Stringless"_qs, whole(6 * r + 18), stringless(), 18 + 6 * r);
    return b.finish();
}

BonusSection burstSection(const S &s, const Translations &tr, const RosterEntry *roster)
{
    Builder b(tr, u"burst"_qs, u"Elemental Burst Damage"_qs, s.bonusBurstDMGpercent, true);
    const int r = s.weaponref;
    const QString &cc = s.currentcharacter;
    b.add(s.royal2pc, u"Noblesse Oblige 2 Set"_qs, u"20"_qs, col(Swatch::Blue, 400), 20);
    if (s.tsuba4pc) {
        // A quarter of allER, capped at 75 from 300 upwards. At 250 the amount is 62.5: the bar
        // gets the exact value, while the text is printed without decimals.
        const double emblem = s.allER / 4;
        const double v = emblem >= 75 ? 75.0 : emblem;
        b.add(true, u"Emblem of Severed Fate"_qs, noDecimals(v), col(Swatch::DeepPurple), v);
    }
    b.add(s.weapon == u"catch", u"The Catch"_qs, noDecimals(4 * r + 12), col(Swatch::LightBlue), 12 + 4 * r);
    b.add(s.weapon == u"polarstar", u"Polar Star"_qs, whole(3 * r + 9), polarStar(), 9 + 3 * r);
    b.add(cc == u"raiden", u"Transcendence"_qs, noDecimals(s.transcendenceburstbuff * 90), col(Swatch::Purple, 700),
          s.transcendenceburstbuff * 90);
    if (cc != u"raiden" && s.raideneOn) {
        // The bonus is the character's energy times a factor looked up by talent level, so an
        // energy of 80 with a factor of 0.3 would give 24. A missing roster entry or a level not
        // in the table yields 0, and the row is still listed.
        const int energy = roster ? roster->energy : 0;
        const double v = energy * lookup(S::raidenetable, talentLevelKeyFor(s.raidenelv)).value_or(0.0);
        b.add(true, u"Raiden(skill)"_qs, noDecimals(v), col(Swatch::Purple, 400), v);
    }
    b.add(s.weapon == u"sealord", u"Oceanic Victory"_qs, noDecimals(3 * r + 9), col(Swatch::Teal, 600), 9 + 3 * r);
    b.add(s.shenheepressOn, u"Shenhe(skill:press)"_qs, u"15"_qs, shenhePress(), 15);
    b.add(s.weapon == u"thestringless", u"The Stringless"_qs, whole(6 * r + 18), stringless(), 18 + 6 * r);
    b.add(cc == u"tighnari", u"Scholarly Blade"_qs, one(scholarlyBlade(s)), tighnari(), scholarlyBlade(s));
    return b.finish();
}

BonusSection allDamageSection(const S &s, const Translations &tr)
{
    Builder b(tr, u"dmg"_qs, u"Damage Bonus"_qs, s.bonusDMGpercent, true);
    const int r = s.weaponref;
    const QString &cc = s.currentcharacter;
    if (s.monaqOn) {
        // The lookup runs only while the buff is on. A talent level not found in the table gives 0
        // rather than an error, and the row stays visible.
        const double v = lookup(S::monaqtable, talentLevelKeyFor(s.monaqlv)).value_or(0.0);
        b.add(true, u"Mona(burst)"_qs, one(v), col(Swatch::Indigo), v);
    }
    b.add(s.thundersoother4pc, u"Thundersoother 4 Set"_qs, u"35"_qs, col(Swatch::DeepPurple, 200), 35);
    b.add(s.primordialjadewingedspearpassive2On, u"Eagle Spear of Justice"_qs, noDecimals(3 * r + 9),
          accentColor(Swatch::Teal, 200), 9 + 3 * r);
    b.add(s.dragonsbanepassiveOn, u"Bane of Flame and Water"_qs, noDecimals(4 * r + 16), col(Swatch::Red, 400),
          16 + 4 * r);
    b.add(s.manualDMGpercentOn, u"Manual"_qs, one(s.manualDMGpercent), col(Swatch::Red, 300), s.manualDMGpercent);
    b.add(s.weapon == u"skywardpride", u"Sky-ripping Dragon Spine1"_qs, noDecimals(2 * r + 6), col(Swatch::Amber),
          6 + 2 * r);
    // Tied to the weapon and not to the stack count, so the row is listed with 0 before the first
    // stack. At refinement 1, 4 stacks give 32.
    b.add(s.weapon == u"lostprayer", u"Lost Prayer to the Sacred Winds"_qs,
          noDecimals(s.lostprayerstack * (2 * r + 6)), col(Swatch::Green, 300), (6 + 2 * r) * s.lostprayerstack);
    b.add(s.weapon == u"skywardatlas", u"Skyward Atlas"_qs, noDecimals(3 * r + 9), col(Swatch::Amber, 300),
          9 + 3 * r);
    // Here the refinement adds 1 per stack to a base of 5: refinement 1 with 5 stacks gives 30.
    b.add(s.weapon == u"serpent", u"Wavesplitter"_qs, noDecimals((r + 5) * s.serpentstack), col(Swatch::BlueGrey),
          (5 + r) * s.serpentstack);
    b.add(s.geo2On, u"2 Geo"_qs, u"15"_qs, col(Swatch::Yellow, 300), 15);
    b.add(cc == u"xiao" && s.baneofallevilOn, u"Conqueror of Evil"_qs, plain(s.conquerorofevildmgpercent),
          col(Swatch::Teal, 800), s.conquerorofevildmgpercent);
    // An extra on top of the per-stack row in skillSection, granted at exactly 3 stacks. At
    // refinement 1 the skill section then shows 36 and this section another 12.
    b.add(s.weapon == u"kagura" && s.kagurastack == 3, u"Kagura's Verity"_qs, whole(3 * r + 9), kagura(), 9 + 3 * r);
    // The amount the pass gives the DMG song.
    b.add(s.weapon == u"widsith" && s.widsithbuff == 2, u"The Widsith"_qs, whole(12 * r + 18), col(Swatch::Grey),
          18 + 12 * r);
    b.add(s.weapon == u"aqua", u"Aqua Simulacra"_qs, whole(5 * r + 15), col(Swatch::Indigo, 200), 15 + 5 * r);
    b.add(cc == u"yelan" && s.adaptwitheaseOn, u"Adapt With Ease"_qs, plain(s.adaptwitheasedmgpercent),
          col(Swatch::Blue, 600), s.adaptwitheasedmgpercent);
    return b.finish();
}

} // namespace

std::vector<BonusSection> damageBonusSections(const MyHomePageState &s, const Translations &tr)
{
    // Looked up once and shared by the sections that need the weapon type, the element or the
    // energy. It can be null for a character without an entry, and each of those sections tests
    // for that.
    const RosterEntry *roster = rosterEntry(s.currentcharacter);
    std::vector<BonusSection> out;
    // Three attack sections, eight elements and three closing ones. The number only spares
    // reallocations; a different count would still work.
    out.reserve(14);
    out.push_back(normalSection(s, tr, roster));
    out.push_back(chargedSection(s, tr));
    out.push_back(plungeSection(s, tr));
    for (const ElementSection &e : ElementSections)
        out.push_back(elementSection(s, tr, roster, e));
    out.push_back(skillSection(s, tr));
    out.push_back(burstSection(s, tr, roster));
    out.push_back(allDamageSection(s, tr));
    return out;
}

StatPanel damageplusPanel(const MyHomePageState &s, const Translations &tr)
{
    StatPanel panel;
    panel.title = tr.tr(QStringLiteral("Damageplus Panel"));
    // The loop keeps the returned vector alive until it ends, so the references to its sections
    // and parts stay valid throughout the body.
    for (BonusSection &sec : damageBonusSections(s, tr)) {
        StatSection out;
        out.key = sec.key;
        // The single bar row is created even for a section without parts. The call to back() below
        // relies on it.
        out.barRows.emplace_back();
        // The header line stays empty at a total of exactly 0. Otherwise it joins caption, colon
        // and one decimal, for example "Pyro Damage:61.6%" before translation.
        if (sec.total != 0)
            out.sumLine = tr.tr(sec.headerKey) + u':' + formatOneDecimal(sec.total) + u'%';
        // The header and the rows are decided separately: a section without the flag can show its
        // sources with no header above them, while a flagged one then shows neither.
        if (!sec.rowsOnlyWithTotal || sec.total != 0) {
            for (const BonusPart &p : sec.parts) {
                out.legend.push_back({p.key, buildStatRow(p.colour, p.label, p.text)});
                // Zero passes the test and gets a segment with amount 0; only negative amounts are
                // skipped. Legend and bar share the part's key, so an entry can be matched with
                // its segment.
                if (p.amount >= 0)
                    out.barRows.back().push_back({p.key, BarKind::Solid, buildstatbarpercent(p.colour, p.amount)});
            }
        }
        panel.sections.push_back(std::move(out));
    }
    return panel;
}
