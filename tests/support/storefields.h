/*
 * Writes a map of named values into a state, letting the type stored in each QVariant choose the
 * writer: 1 goes to the int writer, 1.0 to the double one.
 */
#pragma once
#include "core/state/state.h"
#include "main_screen/handlers/fieldaccess.h"

#include <QTest>
#include <QVariantMap>

// Fields by name with a value of their kind (bool, int, double or text).
inline void storeFields(MyHomePageState &s, const QVariantMap &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QString error;
        switch (it.value().typeId()) {
        case QMetaType::Bool: error = writeBoolField(s, it.key(), it.value().toBool()); break;
        case QMetaType::Int: error = writeIntField(s, it.key(), it.value().toInt()); break;
        case QMetaType::Double: error = writeDoubleField(s, it.key(), it.value().toDouble()); break;
        default: error = writeTextField(s, it.key(), it.value().toString()); break;
        }
        // A failure returns from this helper only: fields earlier in key order stay written, later
        // ones are skipped, and the calling test runs on.
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}
