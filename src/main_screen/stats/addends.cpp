/*
 * Works out flat damage amounts from finished totals in the state, so allatk and allHP must be
 * computed first.
 */
#include "main_screen/stats/addends.h"

#include "core/state/state.h"

double echoesAddend(const MyHomePageState &s, CritMode mode, EchoesShares shares)
{
    if (!s.echo4pc)
        return 0.0;
    switch (mode) {
    case CritMode::NC: return 0.0;
    // With 2000 ATK and the usual shares this is 705.6.
    case CritMode::Exp: return s.allatk * shares.exp / 100;
    case CritMode::C: return s.allatk * shares.c / 100;
    }
    // Reached only by a mode outside the three cases.
    return 0.0;
}

double zhongliAddend(const MyHomePageState &s)
{
    if (s.currentcharacter != u"zhongli")
        return 0.0;
    return s.allHP * 1.39 / 100;
}

double aggravateAddend(const MyHomePageState &s)
{
    return s.aggravatebaseDMG;
}

double spreadAddend(const MyHomePageState &s)
{
    return s.spreadbaseDMG;
}
