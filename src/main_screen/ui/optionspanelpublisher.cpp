/*
 * Lays out the options tiles for QML and remembers which are open. refresh keeps pointers to the
 * state and translations, builds the tiles through them and publishes rows. setTileExpanded reuses
 * the pointers to lay out the tiles again after a tap, so both objects must outlive this panel's
 * use of them.
 */
#include "optionspanelpublisher.h"

#include "core/models/keyedlistmodel.h"

OptionsPanelPublisher::OptionsPanelPublisher(QObject *parent)
    : PanelPublisher(parent), m_model(new KeyedListModel(optionsTileRoles(), this))
{
    prepareOptionsTileModel(*m_model);
}

QObject *OptionsPanelPublisher::tiles() const
{
    return m_model;
}

void OptionsPanelPublisher::refresh(const MyHomePageState &state, const Translations &translations,
                                    ControlTable &controls)
{
    // Set before buildTiles, which reaches the state and translations only through these pointers.
    m_state = &state;
    m_translations = &translations;
    const QString title = buildTiles(controls);
    publishTiles();
    if (title != m_title) {
        m_title = title;
        emit titleChanged();
    }
}

QString OptionsPanelPublisher::buildTiles(ControlTable &controls)
{
    const Translations &translations = *m_translations;
    const Translate tr = [&translations](const QString &key) { return translations.tr(key); };
    // Closed tiles are not laid out: their rows would only be hidden.
    const TileOpen open = [this](const QString &key, bool initial) { return m_open.value(key, initial); };
    OptionsPanelView view = optionsPanel(*m_state, tr, controls, open);
    m_tiles = std::move(view.tiles);
    return view.title;
}

void OptionsPanelPublisher::setTileExpanded(const QString &key, bool expanded)
{
    // Stored before the layout below, which asks m_open whether the tile is open. Ahead of the
    // first refresh there is no state to lay out from, and the choice is just remembered.
    m_open.insert(key, expanded);
    if (m_state) {
        ControlTable scratch; // the page's table already holds every control
        scratch.setKept(true);
        buildTiles(scratch);
    }
    publishTiles();
}

void OptionsPanelPublisher::publishTiles()
{
    std::vector<KeyedRow> rows;
    for (const OptionsTile &t : m_tiles)
        rows.push_back(optionsTileRow(t, m_open.value(t.key, t.initiallyExpanded)));
    m_model->setRows(std::move(rows));
}
