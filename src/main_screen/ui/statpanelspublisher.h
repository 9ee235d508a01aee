#pragma once
#include "panelpublisher.h"

class KeyedListModel;

// The "Basic Panel", "Crit Panel", "Damageplus Panel" and "Reaction Panel" for QML ("statPanels"). Each panel is a
// list of sections keyed by their total ("atk", "hp", "def", "er", "shield",
// "healing"; "cr", "cd", "burstcr") with roles
//   sumLine, legend (child model: colour, label, value),
//   barRows (child model of rows, each with bars: kind "solid" | "gradient",
//   colour, length).
// Rows keep their keys across rebuilds, so a bar animates from its old length.
class StatPanelsPublisher : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QString basicTitle READ basicTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString critTitle READ critTitle NOTIFY titlesChanged)
    Q_PROPERTY(QObject *basicSections READ basicSections CONSTANT)
    Q_PROPERTY(QObject *critSections READ critSections CONSTANT)
    Q_PROPERTY(QString damageplusTitle READ damageplusTitle NOTIFY titlesChanged)
    Q_PROPERTY(QObject *damageplusSections READ damageplusSections CONSTANT)
    Q_PROPERTY(QString reactionTitle READ reactionTitle NOTIFY titlesChanged)
    Q_PROPERTY(QObject *reactionSections READ reactionSections CONSTANT)
public:
    explicit StatPanelsPublisher(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("statPanels"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QString basicTitle() const { return m_basicTitle; }
    QString critTitle() const { return m_critTitle; }
    QObject *basicSections() const;
    QObject *critSections() const;
    QString damageplusTitle() const { return m_damageplusTitle; }
    QObject *damageplusSections() const { return m_damageplus; }
    QString reactionTitle() const { return m_reactionTitle; }
    QObject *reactionSections() const { return m_reaction; }

signals:
    void titlesChanged();

private:
    QString m_basicTitle;
    QString m_critTitle;
    KeyedListModel *m_basic;
    KeyedListModel *m_crit;
    QString m_damageplusTitle;
    KeyedListModel *m_damageplus;
    QString m_reactionTitle;
    KeyedListModel *m_reaction;
};
