/*
 * Converts the analysis view of the current state into keyed rows for a list model with a nested
 * model per card. Opening the dialog fills the model at once, and later state changes refill it
 * through refresh until the dialog is unloaded. Both paths end in fill, which replaces the rows
 * first and then announces a changed title or width.
 */
#include "analysispanel.h"

#include "analysis/analysisview.h"
#include "core/models/keyedlistmodel.h"
#include "core/theme/themetable.h"
#include "pagecontroller.h"

#include <algorithm>

namespace {
// The value lists in fill follow the order of these role names, so a change to one needs the same
// change in the other.
const QStringList kCardRoles{QStringLiteral("message"), QStringLiteral("icon"),     QStringLiteral("cardWidth"),
                             QStringLiteral("cardHeight"), QStringLiteral("target"), QStringLiteral("subtitle"),
                             QStringLiteral("text"),      QStringLiteral("rows")};
const QStringList kRowRoles{QStringLiteral("paired"),    QStringLiteral("leftLabel"),  QStringLiteral("leftGain"),
                            QStringLiteral("leftColor"), QStringLiteral("rightLabel"), QStringLiteral("rightGain"),
                            QStringLiteral("rightColor")};
} // namespace

AnalysisPanel::AnalysisPanel(PageController &page) : m_page(page), m_cards(new KeyedListModel(kCardRoles, this))
{
    m_cards->setChildRoles(QStringLiteral("rows"), kRowRoles);
}

QObject *AnalysisPanel::cards() const
{
    return m_cards;
}

void AnalysisPanel::refresh(const MyHomePageState &state, const Translations &tr, ControlTable &)
{
    // Nothing to keep up to date while the dialog is closed.
    if (m_open)
        fill(state, tr);
}

void AnalysisPanel::load()
{
    m_open = true;
    // Changes made while the dialog was closed were skipped by refresh, so the cards are rebuilt
    // here from the current state.
    fill(m_page.state(), m_page.localization().translations());
}

void AnalysisPanel::unload()
{
    // Only the flag changes: the old cards stay in the model until the next load.
    m_open = false;
}

void AnalysisPanel::fill(const MyHomePageState &state, const Translations &translations)
{
    const Translate tr = [&translations](const QString &key) { return translations.tr(key); };
    const PanelAnalysisView view = panelAnalysisView(state, tr, darkPrimaryColor(m_page.theme().themeId()));

    std::vector<KeyedRow> cards;
    // A dialog without cards keeps the width of a plain dialog for its title.
    int contentWidth = 280;
    for (const AnalysisCardView &card : view.cards) {
        contentWidth = std::max(contentWidth, card.width);
        KeyedRows rows;
        for (const GainRowView &row : card.rows) {
            // A row without a right half still supplies a value for each role, taken from a
            // default half; the paired role tells the two cases apart.
            const GainHalfView right = row.right.value_or(GainHalfView{});
            rows.rows.push_back({row.key,
                                 {row.right.has_value(), row.left.label, row.left.gain, row.left.color, right.label,
                                  right.gain, right.color}});
        }
        cards.push_back({card.key,
                         {card.message, card.icon, card.width, card.height, card.target, card.subtitle, card.text,
                          QVariant::fromValue(rows)}});
    }
    m_cards->setRows(std::move(cards));
    // Title and width share one signal, so both are stored before it is emitted. The width starts
    // at 0 and a fill gives at least 280, so the first fill always emits.
    if (view.title != m_title || contentWidth != m_contentWidth) {
        m_title = view.title;
        m_contentWidth = contentWidth;
        emit titleChanged();
    }
}
