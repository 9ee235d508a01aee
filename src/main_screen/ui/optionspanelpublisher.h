#pragma once
#include "panelpublisher.h"
#include "main_screen/panels/optionspanel.h"

#include <QHash>

class KeyedListModel;

// The "Options Panel" for QML ("optionsPanel"): a title and a list of tiles
// keyed by tile (roles title, expanded, lines; each line's "controls" are
// control rows drawn by ControlView). Which tiles are open is kept here by
// key, so a tile keeps its state while delegates come and go and while it is
// absent (the custom character's tile).
class OptionsPanelPublisher : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QObject *tiles READ tiles CONSTANT)
public:
    explicit OptionsPanelPublisher(QObject *parent = nullptr);
    QString name() const override { return QStringLiteral("optionsPanel"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QString title() const { return m_title; }
    QObject *tiles() const;
    // A tap on a tile's header: the tile opens or closes (no rebuild).
    Q_INVOKABLE void setTileExpanded(const QString &key, bool expanded);

signals:
    void titleChanged();

private:
    // Lays out the open tiles; returns the panel's title.
    QString buildTiles(ControlTable &controls);
    void publishTiles();

    // The page's state and translations as of the last refresh (both owned by
    // the page, which owns this): a tile opened later is laid out from them.
    const MyHomePageState *m_state = nullptr;
    const Translations *m_translations = nullptr;
    QString m_title;
    std::vector<OptionsTile> m_tiles;
    QHash<QString, bool> m_open;
    KeyedListModel *m_model;
};
