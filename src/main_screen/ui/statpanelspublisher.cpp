/*
 * Computes the four panels from the state on each refresh and hands their sections to four list
 * models that live as long as the publisher. The model pointers never change, which is what lets
 * QML hold them as constant properties; only the titles need a change signal, and one serves all
 * four.
 */
#include "statpanelspublisher.h"

#include "core/models/keyedlistmodel.h"
#include "main_screen/panels/damageplus.h"
#include "main_screen/panels/reactionpanel.h"
#include "main_screen/panels/statpanels.h"

StatPanelsPublisher::StatPanelsPublisher(QObject *parent)
    : PanelPublisher(parent), m_basic(new KeyedListModel(statSectionRoles(), this)),
      m_crit(new KeyedListModel(statSectionRoles(), this)),
      m_damageplus(new KeyedListModel(statSectionRoles(), this)),
      m_reaction(new KeyedListModel(statSectionRoles(), this))
{
    prepareStatSectionModel(*m_basic);
    prepareStatSectionModel(*m_crit);
    prepareStatSectionModel(*m_damageplus);
    prepareStatSectionModel(*m_reaction);
}

QObject *StatPanelsPublisher::basicSections() const
{
    return m_basic;
}

QObject *StatPanelsPublisher::critSections() const
{
    return m_crit;
}

// The control table is left unnamed because these panels add no controls to it.
void StatPanelsPublisher::refresh(const MyHomePageState &state, const Translations &tr, ControlTable &)
{
    const StatPanel basic = basicPanel(state, tr);
    const StatPanel crit = critPanel(state, tr);
    m_basic->setRows(statSectionRows(basic.sections));
    const StatPanel damageplus = damageplusPanel(state, tr);
    m_crit->setRows(statSectionRows(crit.sections));
    m_damageplus->setRows(statSectionRows(damageplus.sections));
    const StatPanel reaction = reactionPanel(state, tr);
    m_reaction->setRows(statSectionRows(reaction.sections));
    // Rows are set on every refresh, but the titles are announced only when one differs, as after
    // a language change. All four are stored before the signal, so a handler that reads several
    // titles never sees a mix of old and new.
    if (basic.title != m_basicTitle || crit.title != m_critTitle || damageplus.title != m_damageplusTitle ||
        reaction.title != m_reactionTitle) {
        m_reactionTitle = reaction.title;
        m_basicTitle = basic.title;
        m_critTitle = crit.title;
        m_damageplusTitle = damageplus.title;
        emit titlesChanged();
    }
}
