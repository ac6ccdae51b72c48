#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reading and writing the typed members of settings nodes. Values come back
// from the native store as text, so every comparison converts the stored value
// to the member's type first ("7" and 7 are the same level).
namespace settings::values {

template<class T>
T convert(const QVariant &value);

template<>
inline bool convert<bool>(const QVariant &value)
{
    return value.toBool();
}

template<>
inline int convert<int>(const QVariant &value)
{
    return value.toInt();
}

// A port outside 0..65535 (or not a number) reads as 0, not as its low 16 bits.
template<>
inline quint16 convert<quint16>(const QVariant &value)
{
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok && number <= 0xFFFFu ? quint16(number) : quint16(0);
}

template<>
inline QString convert<QString>(const QVariant &value)
{
    // An unquoted text with commas in a hand-edited file comes back as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The form in which a member is stored: 16-bit values as plain integers, so
// that the file holds a number and not a serialised variant.
inline QVariant toStored(bool value)
{
    return value;
}
inline QVariant toStored(int value)
{
    return value;
}
inline QVariant toStored(quint16 value)
{
    return int(value);
}
inline QVariant toStored(const QString &value)
{
    return value;
}

// Read plainly: a missing key yields false, 0 or empty text.
template<class T>
void readPlainly(QSettings *settings, const char *key, T &member)
{
    member = convert<T>(settings->value(QLatin1String(key)));
}

// Read with a default for a missing key.
template<class T>
void readWithDefault(QSettings *settings, const char *key, T &member, const T &fallback)
{
    member = convert<T>(settings->value(QLatin1String(key), toStored(fallback)));
}

// Read if present: a missing key leaves the member as it was.
template<class T>
void readIfPresent(QSettings *settings, const char *key, T &member)
{
    if (settings->contains(QLatin1String(key)))
        member = convert<T>(settings->value(QLatin1String(key)));
}

template<class T>
void write(QSettings *settings, const char *key, const T &member)
{
    settings->setValue(QLatin1String(key), toStored(member));
}

// Written if changed: a missing key counts as `missing`.
template<class T>
void writeIfChanged(QSettings *settings, const char *key, const T &member, const T &missing = T())
{
    const T stored = convert<T>(settings->value(QLatin1String(key), toStored(missing)));
    if (!(stored == member))
        settings->setValue(QLatin1String(key), toStored(member));
}

} // namespace settings::values
