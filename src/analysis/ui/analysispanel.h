#pragma once
#include "panelpublisher.h"

class KeyedListModel;
class PageController;

// The Panel Analysis dialog's cards for QML ("analysis"). The cards are made
// only while the dialog is open: load() when it opens, unload() when it has
// closed. A card row is keyed by its place in the card table and carries
// message, icon, cardWidth, cardHeight, target, subtitle, text and rows (a
// child model: paired, leftLabel, leftGain, leftColor, rightLabel, rightGain,
// rightColor).
class AnalysisPanel : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QObject *cards READ cards CONSTANT)
    // The widest card's box width: the dialog's content width before scaling.
    Q_PROPERTY(int contentWidth READ contentWidth NOTIFY titleChanged)
public:
    explicit AnalysisPanel(PageController &page);
    QString name() const override { return QStringLiteral("analysis"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QString title() const { return m_title; }
    QObject *cards() const;
    int contentWidth() const { return m_contentWidth; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void unload();

signals:
    void titleChanged();

private:
    void fill(const MyHomePageState &state, const Translations &tr);

    PageController &m_page;
    KeyedListModel *m_cards;
    QString m_title;
    int m_contentWidth = 0;
    bool m_open = false;
};
