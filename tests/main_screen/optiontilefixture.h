#pragma once
#include "core/state/state.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/panels/optionspanel.h"

#include <QStringList>
#include <QTest>
#include <vector>

// What the "Weapon" and "Artifact" tiles show and what their taps do, with a
// translator that brackets each translated key so the split between keys and
// figures shows in the expected texts.
inline const Translate kBracketKeys = [](const QString &key) { return u'[' + key + u']'; };

// The shown chips of a tile in order: "+" or "-" for the selection, then the
// label. Headings are left out.
inline QStringList shownChips(const std::vector<ControlDescriptor> &controls, const MyHomePageState &s)
{
    QStringList out;
    for (const ControlDescriptor &c : controls) {
        if (c.kind == ControlKind::Heading || !isShown(c, s))
            continue;
        const ResolvedControl r = resolveControl(c, s, kBracketKeys);
        out << (r.selected ? u'+' : u'-') + r.label;
    }
    return out;
}

// The tile's lines as the ids of their controls joined by spaces.
inline QStringList tileLineIds(const std::vector<ControlDescriptor> &controls, const MyHomePageState &s)
{
    ControlTable table;
    QStringList out;
    for (const ControlLine &line : controlLines(controls, s, kBracketKeys, table)) {
        QStringList ids;
        for (const KeyedRow &row : line.controls)
            ids << row.key;
        out << ids.join(u' ');
    }
    return out;
}

inline const ControlDescriptor *findControl(const std::vector<ControlDescriptor> &controls, const QString &id)
{
    for (const ControlDescriptor &c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Taps a shown control as QML does: a filter chip hands over the opposite of
// what it shows, a choice chip true.
inline DispatchResult tapControl(const std::vector<ControlDescriptor> &controls, MyHomePageState &s,
                                 const QString &id)
{
    const ControlDescriptor *c = findControl(controls, id);
    if (!c || !isShown(*c, s)) {
        DispatchResult r;
        r.error = QStringLiteral("no shown control %1").arg(id);
        return r;
    }
    const QVariant value = c->kind == ControlKind::FilterChip ? QVariant(!isSelected(*c, s)) : QVariant(true);
    return applyControl(s, *c, value);
}
