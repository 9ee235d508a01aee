/*
 * Gives the control handlers typed reads and writes of state fields by name, on top of the field
 * registry. Reads pass on the registry's optional as it comes. Writes go through one template that
 * turns the registry's result into an error text, so a caller can run several and stop at the
 * first that is not empty.
 */
#include "fieldaccess.h"

#include "core/state/fieldregistry.h"

namespace {

template <FieldType T>
QString write(MyHomePageState &state, QStringView name, const T &value)
{
    // T alone decides which kind of field is asked for; a mismatch comes back as WrongKind and is
    // reported after the switch.
    switch (setField<T>(state, name, value)) {
    case FieldResult::Ok:
        return {};
    case FieldResult::UnknownField:
        return QStringLiteral("unknown field %1").arg(name);
    case FieldResult::WrongKind:
        break;
    }
    return QStringLiteral("field %1 is of another kind").arg(name);
}

} // namespace

std::optional<bool> readBoolField(const MyHomePageState &state, QStringView name)
{
    return getField<bool>(state, name);
}

std::optional<int> readIntField(const MyHomePageState &state, QStringView name)
{
    return getField<int>(state, name);
}

std::optional<double> readDoubleField(const MyHomePageState &state, QStringView name)
{
    return getField<double>(state, name);
}

std::optional<QString> readTextField(const MyHomePageState &state, QStringView name)
{
    return getField<QString>(state, name);
}

QString writeBoolField(MyHomePageState &state, QStringView name, bool value)
{
    return write(state, name, value);
}

QString writeIntField(MyHomePageState &state, QStringView name, int value)
{
    return write(state, name, value);
}

QString writeDoubleField(MyHomePageState &state, QStringView name, double value)
{
    return write(state, name, value);
}

QString writeTextField(MyHomePageState &state, QStringView name, const QString &value)
{
    return write(state, name, value);
}
