#include "statpanelspublisher.h"

#include "core/models/keyedlistmodel.h"
#include "main_screen/panels/statpanels.h"

StatPanelsPublisher::StatPanelsPublisher(QObject *parent)
    : PanelPublisher(parent), m_basic(new KeyedListModel(statSectionRoles(), this)),
      m_crit(new KeyedListModel(statSectionRoles(), this))
{
    prepareStatSectionModel(*m_basic);
    prepareStatSectionModel(*m_crit);
}

QObject *StatPanelsPublisher::basicSections() const
{
    return m_basic;
}

QObject *StatPanelsPublisher::critSections() const
{
    return m_crit;
}

void StatPanelsPublisher::refresh(const MyHomePageState &state, const Translations &tr, ControlTable &)
{
    const StatPanel basic = basicPanel(state, tr);
    const StatPanel crit = critPanel(state, tr);
    m_basic->setRows(statSectionRows(basic.sections));
    m_crit->setRows(statSectionRows(crit.sections));
    if (basic.title != m_basicTitle || crit.title != m_critTitle) {
        m_basicTitle = basic.title;
        m_critTitle = crit.title;
        emit titlesChanged();
    }
}
