#pragma once
#include "core/models/keyedlistmodel.h"
#include "main_screen/handlers/controldescriptor.h"

#include <QHash>

// Controls of every panel, by id, as the last refresh described them; the page
// controller applies a touch through the descriptor found here.
using ControlTable = QHash<QString, ControlDescriptor>;

// Role names of a control row; every panel's control list uses them so one
// QML component draws any control.
const QStringList &controlRoles();

// A resolved control as a keyed row (key = control id).
KeyedRow controlRow(const ResolvedControl &control);

// Resolves the shown descriptors, records them in the table, and returns rows.
std::vector<KeyedRow> controlRows(const std::vector<ControlDescriptor> &controls, const MyHomePageState &state,
                                  const Translate &tr, ControlTable &table);
