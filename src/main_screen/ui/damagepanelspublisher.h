#pragma once
#include "main_screen/panels/damagepanels.h"
#include "panelpublisher.h"

#include <QSet>

class KeyedListModel;

// The four damage panels for QML ("damagePanels"). normalItems, skillItems
// and burstItems are lists of damage-panel entries (roles of
// damagePanelRoles(); a tile's entries under "children"), reactions the
// reaction blocks (label, scrolls, lines: caption, value, colour, length).
// Which group tiles are open is kept here by key, so a tile stays open while
// its rows are rebuilt; QML reports a tap with setExpanded().
class DamagePanelsPublisher : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QString normalTitle READ normalTitle NOTIFY textsChanged)
    Q_PROPERTY(QString skillTitle READ skillTitle NOTIFY textsChanged)
    Q_PROPERTY(QString burstTitle READ burstTitle NOTIFY textsChanged)
    Q_PROPERTY(QString reactionsTitle READ reactionsTitle NOTIFY textsChanged)
    Q_PROPERTY(bool hasBurst READ hasBurst NOTIFY textsChanged)
    Q_PROPERTY(QString nonCritCaption READ nonCritCaption NOTIFY textsChanged)
    Q_PROPERTY(QString expectationCaption READ expectationCaption NOTIFY textsChanged)
    Q_PROPERTY(QString critCaption READ critCaption NOTIFY textsChanged)
    Q_PROPERTY(QObject *normalItems READ normalItems CONSTANT)
    Q_PROPERTY(QObject *skillItems READ skillItems CONSTANT)
    Q_PROPERTY(QObject *burstItems READ burstItems CONSTANT)
    Q_PROPERTY(QObject *reactions READ reactions CONSTANT)
public:
    explicit DamagePanelsPublisher(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("damagePanels"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QString normalTitle() const { return m_panels.normal.title; }
    QString skillTitle() const { return m_panels.skill.title; }
    QString burstTitle() const { return m_panels.burst ? m_panels.burst->title : QString(); }
    QString reactionsTitle() const { return m_panels.reactionsTitle; }
    bool hasBurst() const { return m_panels.burst.has_value(); }
    QString nonCritCaption() const { return m_panels.captions.nonCrit; }
    QString expectationCaption() const { return m_panels.captions.expectation; }
    QString critCaption() const { return m_panels.captions.crit; }
    QObject *normalItems() const;
    QObject *skillItems() const;
    QObject *burstItems() const;
    QObject *reactions() const;

    // A group tile opened or closed by the user.
    Q_INVOKABLE void setExpanded(const QString &key, bool expanded);
    Q_INVOKABLE bool isExpanded(const QString &key) const { return m_expanded.contains(key); }

signals:
    void textsChanged();

private:
    void publishItems();

    DamagePanels m_panels;
    QSet<QString> m_expanded;
    KeyedListModel *m_normal;
    KeyedListModel *m_skill;
    KeyedListModel *m_burst;
    KeyedListModel *m_reactions;
};
