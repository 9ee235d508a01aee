#include "wrapline.h"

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

void WrapLine::layout()
{
    struct Run {
        std::vector<QQuickItem *> items;
        qreal width = 0;
        qreal height = 0;
    };
    const bool bounded = widthValid() || width() > 0;
    std::vector<Run> runs;
    qreal natural = 0; // everything on one run
    for (QQuickItem *child : childItems()) {
        if (!child->isVisible() || child->width() <= 0)
            continue;
        const qreal w = child->width();
        natural += (natural > 0 ? m_spacing : 0) + w;
        if (runs.empty() || (bounded && !runs.back().items.empty() && runs.back().width + m_spacing + w > width()))
            runs.emplace_back();
        Run &run = runs.back();
        run.width += (run.items.empty() ? 0 : m_spacing) + w;
        run.height = qMax(run.height, child->height());
        run.items.push_back(child);
    }
    qreal y = 0;
    for (const Run &run : runs) {
        qreal x = m_centered && bounded ? qMax<qreal>(0, (width() - run.width) / 2) : 0;
        for (QQuickItem *item : run.items) {
            item->setPosition(QPointF(x, y + (run.height - item->height()) / 2));
            x += item->width() + m_spacing;
        }
        y += run.height + m_runSpacing;
    }
    setImplicitSize(natural, runs.empty() ? 0 : y - m_runSpacing);
}
