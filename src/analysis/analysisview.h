#pragma once
#include "analysis/cards.h"
#include "main_screen/handlers/controldescriptor.h"

#include <QString>
#include <vector>

struct MyHomePageState;

// The Panel Analysis dialog as QML draws it: every text translated, every
// colour decided.

// One half of a row: "ATK+10%" and "DMG+4.5%", in black on the left and the
// theme's dark primary colour on the right.
struct GainHalfView {
    QString label;
    QString gain;
    QString color;
};

struct GainRowView {
    QString key; // the stat's label key, unique within a card
    GainHalfView left;
    std::optional<GainHalfView> right;
};

struct AnalysisCardView {
    QString key;
    bool message = false;
    QString icon; // asset path; empty for a card without the icon box
    int width = 500;
    int height = 500;
    QString target;   // "Analysis Target:" and the attack, translated and joined
    QString subtitle; // empty on the message card
    QString text;     // the message card's text
    std::vector<GainRowView> rows;
};

struct PanelAnalysisView {
    QString title;
    std::vector<AnalysisCardView> cards;
};

// The theme's dark primary colour: shade 700 of its swatch (blue for the
// fallback theme), the colour of the right halves.
QString darkPrimaryColor(int themeId);

// darkPrimary: the current theme's dark primary colour ("#RRGGBB").
PanelAnalysisView panelAnalysisView(const MyHomePageState &s, const Translate &tr, const QString &darkPrimary);
