#pragma once
#include "core/models/keyedlistmodel.h"
#include "main_screen/handlers/controldescriptor.h"

#include <QHash>

// Controls of every panel, by id, as the last refresh described them; the page
// controller applies a touch through the descriptor found here. Panels record
// their controls through record(); a kept table ignores them, so a refresh
// whose set of controls cannot have changed copies none of them.
class ControlTable : public QHash<QString, ControlDescriptor> {
public:
    void record(const ControlDescriptor &control)
    {
        if (!m_kept)
            insert(control.id, control);
    }
    void setKept(bool kept) { m_kept = kept; }
    bool isKept() const { return m_kept; }

private:
    bool m_kept = false;
};

// Role names of a control row; every panel's control list uses them so one
// QML component draws any control.
const QStringList &controlRoles();

// A resolved control as a keyed row (key = control id).
KeyedRow controlRow(const ResolvedControl &control);

// Resolves the shown descriptors, records them in the table, and returns rows.
std::vector<KeyedRow> controlRows(const std::vector<ControlDescriptor> &controls, const MyHomePageState &state,
                                  const Translate &tr, ControlTable &table);
