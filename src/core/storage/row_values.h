#pragma once

#include <QVariant>

#include <optional>

// Conversions between the optional values of the records and the engine's nulls.

inline std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

inline std::optional<qint64> optionalId(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// A QString that is merely empty would bind as '' (QVariant no longer treats it as null), so
// absent values go in as a real null.
inline QVariant nullable(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

inline QVariant nullable(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}
