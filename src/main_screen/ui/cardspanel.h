#pragma once
#include "panelpublisher.h"

class KeyedListModel;

// The character card and the equipment cards for QML ("cards"). Slider and
// drop-down rows use the control roles; QML sends touches to
// PageController.applyControl.
//
// pieces: one row per artifact piece (key "piece1".."piece5") with roles
//   piece, name, icon, tapId, fixedMainStat, mainStat (child model: the
//   main-stat drop-down, empty for the flower and plume), mainStatSizes (text
//   size per drop-down item), sliders (child model: star, level), summary,
//   summaryIsPrompt.
class CardsPanel : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QString splashImage READ splashImage NOTIFY changed)
    Q_PROPERTY(QString elementIcon READ elementIcon NOTIFY changed)
    Q_PROPERTY(QString characterName READ characterName NOTIFY changed)
    Q_PROPERTY(QObject *characterSliders READ characterSliders CONSTANT)
    Q_PROPERTY(QString weaponImage READ weaponImage NOTIFY changed)
    Q_PROPERTY(QObject *weaponSliders READ weaponSliders CONSTANT)
    Q_PROPERTY(QString setAImage READ setAImage NOTIFY changed)
    Q_PROPERTY(QString setBImage READ setBImage NOTIFY changed)
    Q_PROPERTY(QString setLabel READ setLabel NOTIFY changed)
    Q_PROPERTY(QObject *pieces READ pieces CONSTANT)
public:
    explicit CardsPanel(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("cards"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QString splashImage() const { return m_texts.value(0); }
    QString elementIcon() const { return m_texts.value(1); }
    QString characterName() const { return m_texts.value(2); }
    QString weaponImage() const { return m_texts.value(3); }
    QString setAImage() const { return m_texts.value(4); }
    QString setBImage() const { return m_texts.value(5); }
    QString setLabel() const { return m_texts.value(6); }
    QObject *characterSliders() const;
    QObject *weaponSliders() const;
    QObject *pieces() const;

signals:
    void changed();

private:
    QStringList m_texts;
    KeyedListModel *m_characterSliders;
    KeyedListModel *m_weaponSliders;
    KeyedListModel *m_pieces;
};
