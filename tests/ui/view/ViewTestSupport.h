/*
 * Helpers that turn the raw byte messages a view or bridge emits back into comparable values. Sent
 * collects every message through a signal connection, and keysOf, pointers and cutTexts parse the
 * collection, each keeping only the messages of its own kind. Key and Pointer compare by value and
 * have toString overloads, so a failing QCOMPARE prints a readable list. maxChannelDifference
 * compares rendered images channel by channel.
 */
#pragma once

// Shared pieces of the view tests: what the view sent, decoded, and image comparisons.
#include "ImageCompare.h"
#include "rfb/RfbMessages.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace viewtest {

using SkvViewer::RfbMessages;

// One decoded RFB key event; down is true for a press.
struct Key
{
    quint32 keySym;
    bool down;
    bool operator==(const Key &o) const { return keySym == o.keySym && down == o.down; }
};
using Keys = QVector<Key>;

// One decoded pointer event: the button mask and the position.
struct Pointer
{
    int mask;
    int x;
    int y;
    bool operator==(const Pointer &o) const { return mask == o.mask && x == o.x && y == o.y; }
};
using Pointers = QVector<Pointer>;

// Readable failures: "ffe3d ffe9d ..." and "1@10,20 0@10,20".
inline char *toString(const Keys &keys)
{
    QStringList parts;
    for (const Key &k : keys)
        parts << QStringLiteral("%1%2").arg(k.keySym, 0, 16).arg(k.down ? QLatin1Char('d') : QLatin1Char('u'));
    // QTest prints a failing QCOMPARE of Keys through this overload and frees the qstrdup copy
    // itself; each key prints as its keySym in hex followed by d or u, so {0xffe3, true} prints as
    // ffe3d.
    return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
inline char *toString(const Pointers &pointers)
{
    QStringList parts;
    for (const Pointer &p : pointers)
        parts << QStringLiteral("%1@%2,%3").arg(p.mask).arg(p.x).arg(p.y);
    return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}

// Short builders for expected lists: d(0x5A) is a press of 0x5A and u(0x5A) is its release.
inline Key d(quint32 keySym)
{
    return {keySym, true};
}
inline Key u(quint32 keySym)
{
    return {keySym, false};
}

// The key events among messages (a QList or QVector of them), in order.
template <typename Messages>
Keys keysOf(const Messages &messages)
{
    Keys out;
    for (const QByteArray &m : messages) {
        SkvViewer::RfbKeyEvent e;
        // Messages that do not parse as key events, such as pointer or cut-text messages, are
        // skipped, so a mixed capture can be filtered.
        if (RfbMessages::parseKeyEvent(RfbMessages::bytes(m), m.size(), e).isOk())
            out.append({e.keySym, e.down});
    }
    return out;
}

// Collects every message a sender emits through a sendMessage-like signal.
class Sent
{
public:
    template <typename Sender, typename Signal>
    Sent(Sender *sender, Signal signal)
    {
        // The lambda captures this; the destructor disconnects it, so a sender that outlives this
        // Sent no longer appends to it.
        mConnection = QObject::connect(sender, signal, [this](const QByteArray &m) { messages.append(m); });
    }
    ~Sent() { QObject::disconnect(mConnection); }

    Keys keys() const { return keysOf(messages); }
    Pointers pointers() const
    {
        Pointers out;
        for (const QByteArray &m : messages) {
            SkvViewer::RfbPointerEvent e;
            if (RfbMessages::parsePointerEvent(RfbMessages::bytes(m), m.size(), e).isOk())
                out.append({e.buttonMask, e.x, e.y});
        }
        return out;
    }
    QList<QByteArray> cutTexts() const
    {
        QList<QByteArray> out;
        for (const QByteArray &m : messages) {
            QByteArray utf8;
            if (RfbMessages::parseClientCutText(RfbMessages::bytes(m), m.size(), utf8).isOk())
                out.append(utf8);
        }
        return out;
    }
    void clear() { messages.clear(); }

    // Every captured message in the order it was emitted, kept raw; it is public so that tests can
    // count or clear it.
    QList<QByteArray> messages;

private:
    QMetaObject::Connection mConnection;
};

// The largest difference of one colour channel between two images of equal
// size; -1 when the sizes differ.
inline int maxChannelDifference(const QImage &a, const QImage &b)
{
    // Images of different sizes give -1, and so does a pair of null images, even though their
    // sizes match.
    if (a.size() != b.size() || a.isNull())
        return -1;
    int worst = 0;
    // Alpha is not compared. For example, pixels (10,20,30) and (12,20,25) differ by 2, 0 and 5,
    // so this pair contributes 5.
    testsupport::forEachPixelPair(a, b, [&worst](QRgb p, QRgb q) {
        worst = qMax(worst, qAbs(qRed(p) - qRed(q)));
        worst = qMax(worst, qAbs(qGreen(p) - qGreen(q)));
        worst = qMax(worst, qAbs(qBlue(p) - qBlue(q)));
    });
    return worst;
}

} // namespace viewtest

// Registered so that Keys and Pointers can serve as QTest data columns.
Q_DECLARE_METATYPE(viewtest::Keys)
Q_DECLARE_METATYPE(viewtest::Pointers)
