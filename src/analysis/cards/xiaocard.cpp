// Xiao: high plunge, Anemo during his burst and Physical otherwise.
#include "analysis/cards/cardrows.h"

Rows xiaoRows(const S &s)
{
    const Element element = s.baneofallevilOn ? Element::Anemo : Element::Physical;
    const double bonusSum =
        1 + elementBonus(s, element) / 100 + s.bonusDMGpercent / 100 + s.bonusPlungeATKDMGpercent / 100;
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR, bonusSum, element);
    return rows;
}
