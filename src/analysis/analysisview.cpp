/*
 * Turns the analysis cards computed from the state into display data: translated strings, colours
 * and sizes. panelAnalysisView asks analysisCards for the current character's cards, copies the
 * layout of each and has rowView format its rows. The gains arrive already computed; here they are
 * just turned into text.
 */
#include "analysis/analysisview.h"

#include "analysis/gains.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "core/theme/themetable.h"

namespace {

GainRowView rowView(const StatGainRow &row, const Translate &tr, const QString &dmg, const QString &darkPrimary)
{
    const GainIncrements &inc = gainIncrements(row.stat);
    const QString label = tr(inc.label.toString());
    // The key stays the untranslated label, so it does not change with the language; the visible
    // label is the one that goes through tr.
    GainRowView view{inc.label.toString(), {label + inc.tenText.toString(), gainText(dmg, row.left), kBlack}, {}};
    if (row.right)
        view.right = GainHalfView{label + inc.rollText.toString(), gainText(dmg, *row.right), darkPrimary};
    return view;
}

} // namespace

QString darkPrimaryColor(int themeId)
{
    return swatchColor(themeFor(themeId).primary.value_or(Swatch::Blue), 700);
}

PanelAnalysisView panelAnalysisView(const MyHomePageState &s, const Translate &tr, const QString &darkPrimary)
{
    PanelAnalysisView view;
    view.title = tr(QStringLiteral("Panel Analysis"));
    const RosterEntry *entry = rosterEntry(s.currentcharacter);
    // A character the roster does not know leaves the icon path empty instead of dereferencing
    // null.
    const QString icon = entry ? entry->iconimage.toString() : QString();
    const QString dmg = tr(QStringLiteral("DMG"));

    for (const AnalysisCard &card : analysisCards(s)) {
        AnalysisCardView c;
        c.key = card.key;
        c.message = card.message;
        c.icon = card.icon ? icon : QString();
        c.width = card.width;
        c.height = card.height;
        if (card.message) {
            c.text = tr(QStringLiteral("There is no panel analysis for current charater"));
        } else {
            c.target = tr(QStringLiteral("Analysis Target:"));
            // Parts are joined without a separator: yoimiya's become two translated texts around a
            // literal "/".
            for (const TargetPart &part : card.target)
                c.target += part.translated ? tr(part.text.toString()) : part.text.toString();
            c.subtitle = tr(QStringLiteral("DMG EXP plus when getting following bonus"));
        }
        for (const StatGainRow &row : card.rows)
            c.rows.push_back(rowView(row, tr, dmg, darkPrimary));
        view.cards.push_back(std::move(c));
    }
    return view;
}
