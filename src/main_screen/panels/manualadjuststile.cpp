#include "main_screen/panels/manualadjuststile.h"

#include "core/palette.h"

namespace {

struct Adjust {
    const char *name;      // manual<name>On, manual<name>, manual<name>controller
    const char *chipKey;
    const char *chipSuffix;
    const char *fieldKey;
    const char *fieldSuffix;
    int digits;
};

// In the order of the tile.
constexpr Adjust kAdjusts[] = {
    {"atk", "ATK", "", "Bonus atk", ":", 4},
    {"CRpercent", "Crit Rate", "%", "Bonus Crit Rate", "%:", 2},
    {"atkpercent", "ATK", "%", "Bonus atk", "%:", 3},
    {"CDpercent", "Crit Damage", "%", "Bonus Crit Damage", "%:", 3},
    {"EM", "EM", "", "Bonus EM", ":", 3},
    {"DMGpercent", "Damage Bonus", "%", "Damage Bonus", "%:", 3},
    {"resdebuff", "RES debuff", "", "Enemy Res Decrease", ":", 2},
    {"basicatk", "Basic ATK", "", "Bonus basic atk", ":", 4},
    {"hppercent", "HP", "%", "Bonus hp", "%:", 3},
    {"defpercent", "DEF", "%", "Bonus def", "%:", 3},
    {"ERpercent", "Energy Recharge", "%", "Bonus ER", "%:", 3},
};

Label keyThen(const char *key, const char *suffix)
{
    Label label{labelKey(QString::fromUtf8(key))};
    if (*suffix)
        label.append(labelLiteral(QString::fromUtf8(suffix)));
    return label;
}

} // namespace

const std::vector<ControlDescriptor> &manualAdjustsControls()
{
    static const std::vector<ControlDescriptor> controls = [] {
        std::vector<ControlDescriptor> out;
        for (std::size_t i = 0; i < std::size(kAdjusts); ++i) {
            const Adjust &a = kAdjusts[i];
            const QString base = QStringLiteral("manual") + QString::fromUtf8(a.name);
            ControlDescriptor chip = flagChip(base + QStringLiteral("On"), keyThen(a.chipKey, a.chipSuffix));
            chip.selectedColor = swatchColor(Swatch::Red, 300);
            chip.backgroundColor = swatchColor(Swatch::Red, 100);
            ControlDescriptor field =
                numberField(base, base + QStringLiteral("controller"), a.digits, keyThen(a.fieldKey, a.fieldSuffix));
            field.width = 100;
            // A pair to a line: the tile is narrower than two pairs at every
            // width class, and a chip must not wrap away from its field (the
            // field's caption gives way on a phone). HP% and DEF%, then Energy
            // Recharge, stand apart.
            chip.line = LineBreak::Start;
            chip.gapBefore = i == 8 || i == 10 ? 10 : 0;
            field.line = LineBreak::Beside;
            for (ControlDescriptor *c : {&chip, &field}) {
                c->id = QStringLiteral("manualAdjusts/") + c->id;
                out.push_back(*c);
            }
        }
        return out;
    }();
    return controls;
}
