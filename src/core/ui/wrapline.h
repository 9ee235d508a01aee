#pragma once
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class WrapLineAttached;

// A wrapping row of items: runs filled left to right, spacing apart, a new run
// when the next item would pass the width, each item centred in its run's
// height. Unlike Flow, it can centre each run across its width. Invisible and
// zero-width children (a Repeater) take no place.
//
// A child with WrapLine.keepWithPrevious never starts a run of its own: it
// stays beside the item before it, and WrapLine.room tells it the width left
// there, which it must keep within (a field beside its chip narrows its
// caption rather than wrap away from the chip). Its WrapLine.minimumWidth is
// kept free for it: the item before it is told that much less room, and
// starts a new run where it and that width do not fit on its run together.
class WrapLine : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(WrapLineAttached)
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

    static WrapLineAttached *qmlAttachedProperties(QObject *object);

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

// WrapLine.keepWithPrevious and WrapLine.room of a WrapLine's child.
class WrapLineAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool keepWithPrevious READ keepWithPrevious WRITE setKeepWithPrevious NOTIFY keepWithPreviousChanged)
    Q_PROPERTY(qreal minimumWidth READ minimumWidth WRITE setMinimumWidth NOTIFY minimumWidthChanged)
    Q_PROPERTY(qreal room READ room NOTIFY roomChanged)
public:
    explicit WrapLineAttached(QObject *parent) : QObject(parent) {}

    bool keepWithPrevious() const { return m_keep; }
    void setKeepWithPrevious(bool keep);
    // The least width a kept child can narrow to; 0: none asked.
    qreal minimumWidth() const { return m_minimumWidth; }
    void setMinimumWidth(qreal width);
    // The width the child may take where it stands: the line's width, or what
    // the items before it on its run leave; -1 until laid out.
    qreal room() const { return m_room; }
    void setRoom(qreal room);

signals:
    void keepWithPreviousChanged();
    void minimumWidthChanged();
    void roomChanged();

private:
    void relayout();

    bool m_keep = false;
    qreal m_minimumWidth = 0;
    qreal m_room = -1;
};
