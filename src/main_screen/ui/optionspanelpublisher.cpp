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
    const Translate tr = [&translations](const QString &key) { return translations.tr(key); };
    OptionsPanelView view = optionsPanel(state, tr, controls);
    m_tiles = std::move(view.tiles);
    publishTiles();
    if (view.title != m_title) {
        m_title = view.title;
        emit titleChanged();
    }
}

void OptionsPanelPublisher::setTileExpanded(const QString &key, bool expanded)
{
    m_open.insert(key, expanded);
    publishTiles();
}

void OptionsPanelPublisher::publishTiles()
{
    std::vector<KeyedRow> rows;
    for (const OptionsTile &t : m_tiles)
        rows.push_back(optionsTileRow(t, m_open.value(t.key, t.initiallyExpanded)));
    m_model->setRows(std::move(rows));
}
