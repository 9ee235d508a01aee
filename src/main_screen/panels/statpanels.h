#pragma once
#include "core/bars/bars.h"
#include "core/i18n/localization.h"
#include "core/models/keyedlistmodel.h"

#include <QString>
#include <vector>

struct MyHomePageState;

// How a bar is filled: one colour, or Kokomi's white-to-colour diagonal split.
enum class BarKind { Solid, Gradient };
QString barKindName(BarKind kind);

// One legend entry (square, label, value). The key stays the same while the
// entry stands for the same part, so its delegate persists across rebuilds.
struct LegendPart {
    QString key;
    StatRow row;
    bool operator==(const LegendPart &) const = default;
};

// One segment of a bar row; its key is the legend entry's it draws.
struct BarPart {
    QString key;
    BarKind kind = BarKind::Solid;
    StatBar bar;
    bool operator==(const BarPart &) const = default;
};

// A total shown as a sum line, a legend and one or more rows of bars whose
// segments add up to the total.
struct StatSection {
    QString key;
    QString sumLine;
    std::vector<LegendPart> legend;
    std::vector<std::vector<BarPart>> barRows;
};

struct StatPanel {
    QString title;
    std::vector<StatSection> sections;
};

// "Basic Panel": ATK, HP, DEF, Energy Recharge, then Shield Strength and
// Healing while they are not 0.
StatPanel basicPanel(const MyHomePageState &s, const Translations &tr);
// "Crit Panel": crit rate, crit damage, then burst crit rate while above 0.
StatPanel critPanel(const MyHomePageState &s, const Translations &tr);

// Keyed rows of a section list for a KeyedListModel made with statSectionRoles()
// and prepared with prepareStatSectionModel().
const QStringList &statSectionRoles();
void prepareStatSectionModel(KeyedListModel &model);
std::vector<KeyedRow> statSectionRows(const std::vector<StatSection> &sections);
