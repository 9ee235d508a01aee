#pragma once
#include "panelpublisher.h"

class KeyedListModel;

// The "EnemyResistance Panel" and "EnemyDefence Panel" for QML ("enemyPanels"):
// titles; columns (key = element; roles label, colour, value); enemyType (the
// drop-down as one control row); defence (the level and DEF-input sliders as
// control rows). Touches go to PageController.applyControl.
class EnemyPanelsPublisher : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QString resistanceTitle READ resistanceTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString defenceTitle READ defenceTitle NOTIFY titlesChanged)
    Q_PROPERTY(QObject *columns READ columns CONSTANT)
    Q_PROPERTY(QObject *enemyType READ enemyType CONSTANT)
    Q_PROPERTY(QObject *defence READ defence CONSTANT)
public:
    explicit EnemyPanelsPublisher(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("enemyPanels"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QString resistanceTitle() const { return m_resistanceTitle; }
    QString defenceTitle() const { return m_defenceTitle; }
    QObject *columns() const;
    QObject *enemyType() const;
    QObject *defence() const;

signals:
    void titlesChanged();

private:
    QString m_resistanceTitle;
    QString m_defenceTitle;
    KeyedListModel *m_columns;
    KeyedListModel *m_enemyType;
    KeyedListModel *m_defence;
};
