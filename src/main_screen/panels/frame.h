#pragma once
#include "core/i18n/localization.h"
#include "core/platform/platform.h"

#include <QString>
#include <array>
#include <vector>

struct MyHomePageState;

// Page height of the fixed-height cells: at least 800 logical pixels.
double cardheight(double screenHeight);

// One cell of the body's responsive row of twelve columns.
struct CellLayout {
    int span = 12;
    // A fixed height, or a negative value when the cell takes its content's height.
    double height = -1;
    // Each cell's own light background; the damage cell is red 50.
    QString tint;
};

// The five cells (character card, equipment, stat panels, damage panels,
// actions row) for a screen size.
std::array<CellLayout, 5> layoutCells(double width, double height);

enum class DrawerKind { Header, Website, Page, Section, Character, Language };

struct DrawerEntry {
    QString key; // stable row key; also what a tap names
    DrawerKind kind;
    QString title;
    QString subtitle;
    bool subtitleAlert = false; // red update notice
    QString icon;               // image path under assets/images, may be empty
    QString symbol;             // name in the icon table, may be empty
};

// The drawer from top to bottom.
std::vector<DrawerEntry> drawerEntries(const MyHomePageState &state, const Translations &tr, Platform platform);

// The app bar's box: "ver " + translated character + version.
QString appBarVersionText(const MyHomePageState &state, const Translations &tr, const QString &version);

// Locale of a drawer language entry key ("lang:en" -> "en"); empty when not one.
QString drawerLocale(const QString &entryKey);
