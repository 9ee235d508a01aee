#pragma once
#include <QString>
#include <QStringView>
#include <optional>

struct MyHomePageState;

// Name-based reads and writes of the state for the control handlers, over the
// field registry. A read of a missing field or of another kind gives nothing;
// a write returns an error text (empty when stored).
std::optional<bool> readBoolField(const MyHomePageState &state, QStringView name);
std::optional<int> readIntField(const MyHomePageState &state, QStringView name);
std::optional<double> readDoubleField(const MyHomePageState &state, QStringView name);
std::optional<QString> readTextField(const MyHomePageState &state, QStringView name);

QString writeBoolField(MyHomePageState &state, QStringView name, bool value);
QString writeIntField(MyHomePageState &state, QStringView name, int value);
QString writeDoubleField(MyHomePageState &state, QStringView name, double value);
QString writeTextField(MyHomePageState &state, QStringView name, const QString &value);
