#pragma once
#include <QString>
#include <QStringView>
#include <vector>

struct MyHomePageState;
class Translations;

// One option as a picker shows it.
struct PickerOption {
    QString id;    // WeaponId or ArtifactSetKey; unique within one picker
    QString label; // translated
    QString image; // asset path for image://assets/
};

struct PickerView {
    QString title; // translated
    std::vector<PickerOption> options;
};

// The weapons of the current character's type, that type's "Custom" last; the
// custom character sees every type in turn. No options for a character the
// roster does not know.
PickerView weaponPickerView(const MyHomePageState &s, const Translations &tr);

// The 23 sets in display order, the same for every character and either slot;
// only the title names the slot ("B" for slot B, slot A otherwise).
PickerView artifactSetPickerView(QStringView slot, const Translations &tr);
