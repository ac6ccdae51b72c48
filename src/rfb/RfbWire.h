#pragma once

#include <QByteArray>
#include <QtGlobal>

// Big-endian reading and writing. Callers check the length before reading.
inline quint16 readU16BE(const uchar *p)
{
    return quint16((quint16(p[0]) << 8) | p[1]);
}

inline quint32 readU32BE(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

inline qint32 readS32BE(const uchar *p)
{
    return qint32(readU32BE(p));
}

inline quint16 readU16BE(const QByteArray &bytes, int offset)
{
    return readU16BE(reinterpret_cast<const uchar *>(bytes.constData()) + offset);
}

inline quint32 readU32BE(const QByteArray &bytes, int offset)
{
    return readU32BE(reinterpret_cast<const uchar *>(bytes.constData()) + offset);
}

// Removes the first n bytes (all of them when n is not smaller than the length).
inline void dropFrontBytes(QByteArray &bytes, int n)
{
    if (n >= bytes.size())
        bytes.clear();
    else if (n > 0)
        bytes.remove(0, n);
}

inline void appendU8(QByteArray &out, quint8 v)
{
    out.append(char(v));
}

inline void appendU16BE(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

inline void appendU32BE(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24));
    out.append(char((v >> 16) & 0xFF));
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

inline void appendPad(QByteArray &out, int n)
{
    out.append(n, '\0');
}
