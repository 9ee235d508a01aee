#pragma once
#include "analysis/cards.h"
#include "analysis/gains.h"
#include "core/state/state.h"

#include <vector>

// The rows of each analysis card, one function per card, each a closed formula
// over the state's final fields. The helpers below build the rows that most
// cards share from the few choices a card makes.

using Rows = std::vector<StatGainRow>;
using S = MyHomePageState;

// ATK pair in the ratio form.
StatGainRow atkRatioRow(const S &s);
// Crit Rate and Crit Damage pairs for the card's crit rate.
StatGainRow critRateRow(const S &s, double critRate);
StatGainRow critDamageRow(const S &s, double critRate);
StatGainRow damageBonusRow(double bonusSum);
StatGainRow resDebuffRow(const S &s, Element element, int resv);
StatGainRow masteryRow(const S &s);
// Energy Recharge pair that counts the Emblem 4-piece alone over `bonusSum`.
StatGainRow emblemRechargeRow(const S &s, double bonusSum);
// The enemy's resistance after reductions, in percent, of an element.
int resistanceValue(const S &s, Element element);

// The four rows that most cards have after their first: Crit Rate, Crit
// Damage, Damage Bonus, RES debuff.
void appendCommonRows(Rows &rows, const S &s, double critRate, double bonusSum, Element element);

Rows ganyuRows(const S &s);
Rows yoimiyaRows(const S &s);
Rows ayakaRows(const S &s);
Rows raidenRows(const S &s);
Rows hutaoRows(const S &s);
Rows eulaRows(const S &s);
Rows ittoRows(const S &s);
Rows xiaoRows(const S &s);
Rows yaeRows(const S &s);
Rows ayatoRows(const S &s);
Rows xianglingRows(const S &s);
Rows tartagliaBurstRows(const S &s);
Rows tartagliaMeleeRows(const S &s);
Rows xingqiuRows(const S &s);
Rows yelanRows(const S &s);
Rows kokomiRows(const S &s);
