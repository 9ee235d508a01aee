#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

struct MyHomePageState;

// What the app's own controls can hold, key by key of the build record: a
// record whose value no control could have set is refused, so every figure
// computed from a record is one the calculator could show by hand. Read from
// the controls' descriptors and the sub-stat editor's rows, never kept as a
// list of its own.
struct RecordValueRule {
    enum class Kind {
        Values,  // one of `values` (a slider's stops, a drop-down's items)
        Range,   // min..max (a continuous slider; a sub-stat slider)
        Digits,  // a whole-number field: 0..max
        Decimal, // a decimal field: min.., at most `decimals` decimals
    };
    QString key;
    Label name;       // the setting as its control labels it (keys and literals only)
    Kind kind = Kind::Range;
    bool whole = true; // the field holds an integer
    double min = 0;
    double max = 0;   // Decimal: no upper bound
    int decimals = 0; // Decimal only
    QList<int> values; // Values only, in the control's order
    bool listed = false; // Values of a drop-down that names its items (shown as "one of its list")
};

// Every record key with a value rule, in record order.
const std::vector<RecordValueRule> &recordValueRules();
const RecordValueRule *recordValueRule(QStringView key);

// Most sub stats switched on in one piece, as the editor allows.
int recordSubStatsOnAtMost();

// One piece of a message: a translation key or text shown as written.
struct MessagePart {
    bool translate = false;
    QString text;
};
using MessageArg = QList<MessagePart>;

// Why a record (or a file, or a text) was refused, in words a table
// translates: `text` is a translation key with %1, %2 ... filled by `args`.
struct RecordProblem {
    QString text;
    QList<MessageArg> args;
    bool operator==(const RecordProblem &) const = default;
};

MessageArg messageKey(const QString &key);
MessageArg messageLiteral(const QString &text);
// A control label as a message argument; figures are left out and a
// trailing ":" dropped ("Constellation: 3" names the setting "Constellation").
MessageArg settingName(const Label &label);

// A record key as the player knows the setting: its control's label, else
// the key itself in quotes.
MessageArg recordKeyName(QStringView key);

// The problem in the chosen language (`tr` nothing: as the keys stand).
QString problemText(const RecordProblem &problem, const Translate &tr);

// The problem a value of the record has against its rule; nothing when a
// control could hold it. `valueText` is the value as the record wrote it.
std::optional<RecordProblem> checkRecordValue(const RecordValueRule &rule, double value, const QString &valueText);
