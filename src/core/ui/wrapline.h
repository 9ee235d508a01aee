#pragma once
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A wrapping row of items: runs filled left to right, spacing apart, a new run
// when the next item would pass the width, each item centred in its run's
// height. Unlike Flow, it can centre each run across its width. Invisible and
// zero-width children (a Repeater) take no place.
class WrapLine : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal runSpacing READ runSpacing WRITE setRunSpacing NOTIFY runSpacingChanged)
    Q_PROPERTY(bool centered READ centered WRITE setCentered NOTIFY centeredChanged)
public:
    explicit WrapLine(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal runSpacing() const { return m_runSpacing; }
    void setRunSpacing(qreal spacing);
    bool centered() const { return m_centered; }
    void setCentered(bool centered);

signals:
    void spacingChanged();
    void runSpacingChanged();
    void centeredChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem *child);
    void layout();

    qreal m_spacing = 10;
    qreal m_runSpacing = 10;
    bool m_centered = false;
};
