/*
 * Builds what the enemy part of the main screen shows: a view of the eight resistances, and
 * descriptors for the enemy drop-down and two sliders. enemyPanels reads the numbers at once and
 * returns finished text, so its result goes stale when the state changes. The sliders instead
 * carry label parts that read whichever state they are given later. A static column table ties
 * each element to its field, so the loop needs no case per element.
 */
#include "main_screen/panels/enemypanels.h"

#include "core/data/enemies.h"
#include "core/format/format.h"
#include "core/palette.h"
#include "core/state/state.h"

#include <array>

namespace {

using S = MyHomePageState;

// The member pointer names a resistance without binding it to a state, so one shared table serves
// each call.
struct ResColumn {
    const char16_t *key;
    const char16_t *label;
    int S::*field;
    QString colour;
};

// In the enemy table's element order.
const std::array<ResColumn, 8> &resColumns()
{
    static const std::array<ResColumn, 8> columns{{
        {u"physical", u"Physical", &S::enemyPhysicalresv, kBlack},
        {u"pyro", u"Pyro", &S::enemyPyroresv, swatchColor(Swatch::Red)},
        {u"hydro", u"Hydro", &S::enemyHydroresv, swatchColor(Swatch::Blue)},
        {u"dendro", u"Dendro", &S::enemyDendroresv, swatchColor(Swatch::Green)},
        {u"electro", u"Electro", &S::enemyElectroresv, swatchColor(Swatch::Purple)},
        {u"anemo", u"Anemo", &S::enemyAnemoresv, swatchColor(Swatch::Green, 700)},
        {u"cryo", u"Cryo", &S::enemyCryoresv, swatchColor(Swatch::Blue, 100)},
        {u"geo", u"Geo", &S::enemyGeoresv, swatchColor(Swatch::Yellow)},
    }};
    return columns;
}

// The lambda copies the member pointer, so the label part can outlive this call and be run on a
// state passed in later.
LabelPart intFigure(int S::*field)
{
    return labelFigure([field](const S &s) { return formatInt(s.*field); });
}

} // namespace

EnemyPanelsView enemyPanels(const MyHomePageState &s, const Translations &tr)
{
    EnemyPanelsView view;
    view.resistanceTitle = tr.tr(QStringLiteral("EnemyResistance Panel"));
    view.defenceTitle = tr.tr(QStringLiteral("EnemyDefence Panel"));
    for (const ResColumn &c : resColumns()) {
        view.columns.push_back({QString::fromUtf16(c.key), tr.tr(QString::fromUtf16(c.label)), c.colour,
                                formatInt(s.*c.field)});
    }
    return view;
}

ControlDescriptor enemyTypeControl()
{
    QList<DropDownItem> items;
    // Stored values start at 1: index 0 becomes item 1, which is why the index is shifted here.
    for (std::size_t i = 0; i < EnemyTable.size(); ++i)
        items.append({int(i) + 1, {labelKey(EnemyTable[i].name.toString())}});
    return intDropDown(QStringLiteral("enemytype"), items,
                       {labelKey(QStringLiteral("Enemytype")), labelLiteral(QStringLiteral(": "))});
}

std::vector<ControlDescriptor> enemyDefenceControls()
{
    ControlDescriptor level = intSlider(QStringLiteral("enemylv"), {1, 100, 0},
                                        {labelKey(QStringLiteral("EnemyLv")), labelLiteral(QStringLiteral(": ")),
                                         intFigure(&S::enemylv)});
    ControlDescriptor def = intSlider(QStringLiteral("enemydefinput"), {0, 100, 0},
                                      {labelKey(QStringLiteral("EnemyDefenceDebuff")),
                                       labelLiteral(QStringLiteral("%: ")), intFigure(&S::enemydefdebuff),
                                       labelLiteral(QStringLiteral("%"))});
    return {level, def};
}
