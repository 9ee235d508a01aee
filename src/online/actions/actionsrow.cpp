/*
 * Supplies the fixed content of the actions row: slider descriptors built anew on each call, and
 * one shared button list.
 */
#include "online/actions/actionsrow.h"

#include "core/palette.h"

std::vector<ControlDescriptor> barScaleControls()
{
    // Nine divisions over 1 to 10 make each step (10 - 1) / 9 = 1, so every stop is a whole
    // number, as an integer slider needs.
    const SliderRange range{1, 10, 9};
    ControlDescriptor stat = intSlider(QStringLiteral("statbarscale"), range, {labelKey(QStringLiteral("Stat scale"))});
    ControlDescriptor dmg = intSlider(QStringLiteral("damagebarscale"), range, {labelKey(QStringLiteral("Dmg scale"))});
    // Grey tracks: the bar scales are page settings, not part of the theme.
    stat.selectedColor = dmg.selectedColor = swatchColor(Swatch::Grey);
    stat.backgroundColor = dmg.backgroundColor = swatchColor(Swatch::Grey, 200);
    return {stat, dmg};
}

const std::vector<ActionButton> &actionButtons()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<ActionButton> buttons{
        {QStringLiteral("import"), QStringLiteral("Import Data"), QStringLiteral("file_open")},
        {QStringLiteral("export"), QStringLiteral("Export Data"), QStringLiteral("save_alt")},
        {QStringLiteral("share"), QStringLiteral("Share Build"), QStringLiteral("share")},
        {QStringLiteral("uid"), QStringLiteral("Import from uid"), QStringLiteral("badge")},
        {QStringLiteral("paste"), QStringLiteral("Paste Build"), QStringLiteral("content_paste")},
    };
    return buttons;
}
