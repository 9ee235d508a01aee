/*
 * Places the visible children in wrapping runs and takes its implicit size from the result.
 * Setters, child changes and a new width only call polish(); the scene graph later calls
 * updatePolish(), so several requests before a frame share one layout(). That first fills the
 * runs, then sets positions, since centring needs each run's final width and height. The attached
 * object carries a child's wishes in and its room back out.
 */
#include "wrapline.h"

#include <QtQml/qqml.h>
#include <vector>

WrapLine::WrapLine(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void WrapLine::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    polish();
    emit spacingChanged();
}

void WrapLine::setRunSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_runSpacing))
        return;
    m_runSpacing = spacing;
    polish();
    emit runSpacingChanged();
}

void WrapLine::setCentered(bool centered)
{
    if (centered == m_centered)
        return;
    m_centered = centered;
    polish();
    emit centeredChanged();
}

void WrapLine::watch(QQuickItem *child)
{
    const auto relayout = [this] { polish(); };
    connect(child, &QQuickItem::widthChanged, this, relayout);
    connect(child, &QQuickItem::heightChanged, this, relayout);
    connect(child, &QQuickItem::visibleChanged, this, relayout);
}

void WrapLine::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Undoes watch(), so a child that has moved elsewhere no longer triggers layouts here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void WrapLine::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (newGeometry.width() != oldGeometry.width())
        polish();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

void WrapLine::updatePolish()
{
    layout();
}

WrapLineAttached *WrapLine::qmlAttachedProperties(QObject *object)
{
    return new WrapLineAttached(object);
}

void WrapLineAttached::relayout()
{
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        if (auto *line = qobject_cast<WrapLine *>(item->parentItem()))
            line->polish();
}

void WrapLineAttached::setKeepWithPrevious(bool keep)
{
    if (keep == m_keep)
        return;
    m_keep = keep;
    relayout();
    emit keepWithPreviousChanged();
}

void WrapLineAttached::setMinimumWidth(qreal width)
{
    if (width == m_minimumWidth)
        return;
    m_minimumWidth = width;
    relayout();
    emit minimumWidthChanged();
}

void WrapLineAttached::setRoom(qreal room)
{
    if (room == m_room)
        return;
    // Unlike the other setters this one asks for no layout, as layout() itself calls it; a child
    // that resizes in answer asks for one through watch().
    m_room = room;
    emit roomChanged();
}

void WrapLine::layout()
{
    struct Run {
        std::vector<QQuickItem *> items;
        qreal width = 0;
        qreal height = 0;
    };
    // While no width is set and the current one is 0, nothing wraps and no room is handed out.
    const bool bounded = widthValid() || width() > 0;
    std::vector<Run> runs;
    qreal natural = 0; // everything on one run
    const auto attachedTo = [](QQuickItem *child) {
        return qobject_cast<WrapLineAttached *>(qmlAttachedPropertiesObject<WrapLine>(child, false));
    };
    const QList<QQuickItem *> children = childItems();
    for (qsizetype i = 0; i < children.size(); ++i) {
        QQuickItem *child = children[i];
        if (!child->isVisible())
            continue;
        WrapLineAttached *attached = attachedTo(child);
        const bool keep = attached && attached->keepWithPrevious() && !runs.empty() && !runs.back().items.empty();
        // What the next shown child, when it keeps beside this one, needs at least.
        qreal reserved = 0;
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            if (!children[j]->isVisible())
                continue;
            if (WrapLineAttached *next = attachedTo(children[j]); next && next->keepWithPrevious())
                reserved = next->minimumWidth() > 0 ? m_spacing + next->minimumWidth() : 0;
            break;
        }
        // The room may resize the child at once (its width binds to it), so it
        // is set before the width is read.
        if (attached && bounded) {
            // A kept child gets what its run leaves; another gets the full width, since it can
            // start a run of its own.
            const qreal open = keep ? width() - runs.back().width - m_spacing : width();
            attached->setRoom(qMax<qreal>(0, open - reserved));
        }
        const qreal w = child->width();
        // Tested after the room is set, so a child at zero width still learns its room and can
        // grow into it.
        if (w <= 0)
            continue;
        natural += (natural > 0 ? m_spacing : 0) + w;
        // A child that the next one keeps beside moves on with it: it starts a
        // new run where the two would not fit together.
        if (!keep
            && (runs.empty()
                || (bounded && !runs.back().items.empty() && runs.back().width + m_spacing + w + reserved > width())))
            runs.emplace_back();
        Run &run = runs.back();
        run.width += (run.items.empty() ? 0 : m_spacing) + w;
        run.height = qMax(run.height, child->height());
        run.items.push_back(child);
    }
    qreal y = 0;
    for (const Run &run : runs) {
        // A run wider than the line starts at 0 instead of hanging out to the left.
        qreal x = m_centered && bounded ? qMax<qreal>(0, (width() - run.width) / 2) : 0;
        for (QQuickItem *item : run.items) {
            item->setPosition(QPointF(x, y + (run.height - item->height()) / 2));
            x += item->width() + m_spacing;
        }
        y += run.height + m_runSpacing;
    }
    // The implicit width is that of one unbroken run, so wrapping does not shrink it; the height
    // drops the gap added after the last run.
    setImplicitSize(natural, runs.empty() ? 0 : y - m_runSpacing);
}
