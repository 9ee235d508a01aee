/*
 * Publishes the enemy's resistance columns, type drop-down and defence sliders to QML. refresh
 * derives one view from the state, refills the three models and then announces the titles if
 * either differs from the stored pair.
 */
#include "enemypanelspublisher.h"

#include "core/models/keyedlistmodel.h"
#include "main_screen/panels/enemypanels.h"

EnemyPanelsPublisher::EnemyPanelsPublisher(QObject *parent)
    : PanelPublisher(parent),
      m_columns(new KeyedListModel({QStringLiteral("label"), QStringLiteral("colour"), QStringLiteral("value")}, this)),
      m_enemyType(new KeyedListModel(controlRoles(), this)), m_defence(new KeyedListModel(controlRoles(), this))
{
}

QObject *EnemyPanelsPublisher::columns() const
{
    return m_columns;
}

QObject *EnemyPanelsPublisher::enemyType() const
{
    return m_enemyType;
}

QObject *EnemyPanelsPublisher::defence() const
{
    return m_defence;
}

void EnemyPanelsPublisher::refresh(const MyHomePageState &state, const Translations &translations,
                                   ControlTable &controls)
{
    const Translate tr = [&translations](const QString &key) { return translations.tr(key); };
    const EnemyPanelsView view = enemyPanels(state, translations);
    std::vector<KeyedRow> columns;
    for (const ResistanceColumn &c : view.columns)
        columns.push_back({c.key, {c.label, c.colour, c.value}});
    m_columns->setRows(std::move(columns));
    // The single descriptor is wrapped in a list so that the drop-down takes the same path into
    // rows as the sliders.
    m_enemyType->setRows(controlRows({enemyTypeControl()}, state, tr, controls));
    m_defence->setRows(controlRows(enemyDefenceControls(), state, tr, controls));
    // Both titles share one signal and are stored before it, so a reader woken by it gets the new
    // pair.
    if (view.resistanceTitle != m_resistanceTitle || view.defenceTitle != m_defenceTitle) {
        m_resistanceTitle = view.resistanceTitle;
        m_defenceTitle = view.defenceTitle;
        emit titlesChanged();
    }
}
