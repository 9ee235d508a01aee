/*
 * Declares a row whose figures are read from natkalldmg only when the panels are built; the 100%
 * is fixed text.
 */
#include "main_screen/characters/combototal.h"

PanelItem comboTotalRow()
{
    return damageRow({labelKey(QStringLiteral("Normal Attack Damage")), labelLiteral(QStringLiteral("/")),
                      labelKey(QStringLiteral("per loop")), labelLiteral(QStringLiteral(":(100%)"))},
                     darkShades(Swatch::Grey), &MyHomePageState::natkalldmg);
}
