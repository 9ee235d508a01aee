/*
 * Shows one piece's sub-stat rows in a list model and routes each control to the matching function
 * in substats. A change runs through apply, which writes the state, passes the returned text on as
 * the dialog result and reads the rows back. The current host is looked up on each use, and
 * without one the actions do nothing. While the editor is inactive its title and rows stay as they
 * were last filled.
 */
#include "substateditor.h"

#include "core/i18n/localization.h"
#include "core/models/keyedlistmodel.h"
#include "equipment/substats/substateditorview.h"
#include "equipment/substats/substats.h"
#include "statehost.h"

namespace {
// refresh lists its values in this same order; a role added here needs its value at the same
// position there.
const QStringList kRowRoles{QStringLiteral("checked"), QStringLiteral("label"), QStringLiteral("valueText"),
                            QStringLiteral("sliderMaximum"), QStringLiteral("sliderPosition")};
}

SubStatEditor::SubStatEditor(QObject *parent) : QObject(parent), m_rows(new KeyedListModel(kRowRoles, this))
{
    // The rebuild subscription is made only here, so a host must already be current when the
    // editor is constructed.
    if (StateHost *h = host())
        h->onRebuilt(this, [this] { refresh(); });
    refresh();
}

StateHost *SubStatEditor::host() const
{
    return StateHost::current();
}

QObject *SubStatEditor::rows() const
{
    return m_rows;
}

void SubStatEditor::setPiece(int piece)
{
    if (piece == m_piece)
        return;
    m_piece = piece;
    emit pieceChanged();
    refresh();
}

void SubStatEditor::setActive(bool active)
{
    if (active == m_active)
        return;
    // Set before refresh, which tests it: switching on reads the rows anew, switching off leaves
    // them untouched.
    m_active = active;
    emit activeChanged();
    refresh();
}

void SubStatEditor::refresh()
{
    StateHost *h = host();
    if (!h || !m_active)
        return;
    const SubStatEditorView view = subStatEditorView(h->state(), m_piece, h->translations());
    // Emitting only on a real change spares QML bindings on the title from running at every
    // rebuild.
    if (view.title != m_title) {
        m_title = view.title;
        emit titleChanged();
    }
    std::vector<KeyedRow> rows;
    rows.reserve(view.rows.size());
    for (const SubStatEditorRowView &r : view.rows)
        rows.push_back({r.key, {r.checked, r.label, r.valueText, r.sliderMaximum, r.sliderPosition}});
    m_rows->setRows(std::move(rows));
}

void SubStatEditor::apply(const std::function<std::optional<QString>(MyHomePageState &)> &action)
{
    StateHost *h = host();
    if (!h)
        return;
    std::optional<QString> label;
    // The action writes into the local label by reference, so this relies on setState running it
    // before returning.
    h->setState([&](MyHomePageState &s) { label = action(s); });
    // The page rebuilds once for both (setState and setLabel coalesce).
    if (label)
        h->setDialogResult(*label);
    // The editor shows the change at once, before the page's rebuild.
    refresh();
}

void SubStatEditor::toggle(int row, bool checked)
{
    StateHost *h = host();
    if (!h)
        return;
    // A refused tick changes nothing and rebuilds only the editor, whose box
    // then shows the flag again.
    if (subStatTickRefused(h->state(), m_piece, row, checked)) {
        refresh();
        return;
    }
    // Copied to a local because [=] would capture this and read m_piece only when the action runs.
    const int piece = m_piece;
    apply([=](MyHomePageState &s) { return tickSubStat(s, piece, row, checked); });
}

void SubStatEditor::stepDown(int row)
{
    const int piece = m_piece;
    apply([=](MyHomePageState &s) { return stepSubStat(s, piece, row, -1); });
}

void SubStatEditor::stepUp(int row)
{
    const int piece = m_piece;
    apply([=](MyHomePageState &s) { return stepSubStat(s, piece, row, +1); });
}

void SubStatEditor::slide(int row, double position)
{
    const int piece = m_piece;
    apply([=](MyHomePageState &s) { return slideSubStat(s, piece, row, position); });
}

void SubStatEditor::tapRow(int row)
{
    // Goes around apply, since a tap has text to hand over but no state to write.
    StateHost *h = host();
    if (!h)
        return;
    // Nothing changes; only the page behind rebuilds.
    if (const auto label = tapSubStat(h->state(), m_piece, row))
        h->setDialogResult(*label);
}
