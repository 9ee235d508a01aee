/*
 * Publishes the normal, skill, burst and reaction panels to QML and remembers which group tiles
 * are open. refresh computes a new set of panels, stores it, drops the open keys of vanished tiles
 * and fills the models. setExpanded changes one key and refills the item lists from the stored
 * panels, without computing them again. m_panels and m_expanded are the state both paths share.
 */
#include "damagepanelspublisher.h"

#include "core/models/keyedlistmodel.h"

namespace {

void collectTileKeys(const std::vector<DamagePanelItem> &items, QSet<QString> &keys)
{
    // Tiles can nest, so the recursion gathers keys at every depth; other entries have no open
    // state and are skipped.
    for (const DamagePanelItem &item : items) {
        if (item.kind != DamagePanelItem::Kind::Tile)
            continue;
        keys.insert(item.key);
        collectTileKeys(item.children, keys);
    }
}

} // namespace

DamagePanelsPublisher::DamagePanelsPublisher(QObject *parent)
    : PanelPublisher(parent), m_normal(new KeyedListModel(damagePanelRoles(), this)),
      m_skill(new KeyedListModel(damagePanelRoles(), this)), m_burst(new KeyedListModel(damagePanelRoles(), this)),
      m_reactions(new KeyedListModel(reactionBlockRoles(), this))
{
    prepareDamagePanelModel(*m_normal);
    prepareDamagePanelModel(*m_skill);
    prepareDamagePanelModel(*m_burst);
    prepareReactionBlockModel(*m_reactions);
}

QObject *DamagePanelsPublisher::normalItems() const
{
    return m_normal;
}

QObject *DamagePanelsPublisher::skillItems() const
{
    return m_skill;
}

QObject *DamagePanelsPublisher::burstItems() const
{
    return m_burst;
}

QObject *DamagePanelsPublisher::reactions() const
{
    return m_reactions;
}

void DamagePanelsPublisher::refresh(const MyHomePageState &state, const Translations &tr, ControlTable &)
{
    DamagePanels next = damagePanels(state, tr);
    // This must run before m_panels is replaced, since burstTitle() and hasBurst() still answer
    // for the old panels here. hasBurst() is compared on its own because a burst with an empty
    // title reads the same as no burst.
    const bool textsDiffer = next.normal.title != m_panels.normal.title || next.skill.title != m_panels.skill.title ||
                             burstTitle() != (next.burst ? next.burst->title : QString()) ||
                             hasBurst() != next.burst.has_value() || next.reactionsTitle != m_panels.reactionsTitle ||
                             next.captions != m_panels.captions;
    m_panels = std::move(next);

    // A tile that is gone forgets that it was open, as a tile widget would.
    QSet<QString> present;
    collectTileKeys(m_panels.normal.items, present);
    collectTileKeys(m_panels.skill.items, present);
    if (m_panels.burst)
        collectTileKeys(m_panels.burst->items, present);
    m_expanded.intersect(present);

    publishItems();
    m_reactions->setRows(reactionBlockRows(m_panels.reactions));
    if (textsDiffer)
        emit textsChanged();
}

void DamagePanelsPublisher::setExpanded(const QString &key, bool expanded)
{
    if (expanded == m_expanded.contains(key))
        return;
    if (expanded)
        m_expanded.insert(key);
    else
        m_expanded.remove(key);
    publishItems();
}

void DamagePanelsPublisher::publishItems()
{
    m_normal->setRows(damagePanelRows(m_panels.normal.items, m_expanded));
    m_skill->setRows(damagePanelRows(m_panels.skill.items, m_expanded));
    // Without a burst the list is emptied, so rows of an earlier burst do not linger.
    m_burst->setRows(m_panels.burst ? damagePanelRows(m_panels.burst->items, m_expanded) : std::vector<KeyedRow>{});
}
