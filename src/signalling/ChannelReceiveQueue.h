#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <vector>

// What the driver's thread receives for the viewer, on its way to the thread
// that consumes it: framebuffer-protocol bytes and the channel's up and down
// events, in the order they happened. Bytes that arrive while a delivery is
// on its way are appended to the bytes already waiting, so the consumer
// takes many data-channel messages in one call; a data channel's message
// boundaries mean nothing to the framebuffer protocol's byte stream.
//
// Bytes are gathered in slices of at most kSliceSize, so that one delivery
// never hands the consumer more than that at once (its input buffer has a
// bound of its own). Slices the consumer gives back empty are used again,
// up to the 8 MiB a consumer behind its producer may leave at once.
//
// Nothing here holds the plug-in back: its messages reach the driver as
// direct calls, the plug-in interface cannot pause receiving, and waiting on
// the driver's thread for the consumer would deadlock against the
// consumer's own blocking calls into the driver. So nothing is dropped, and
// what waits is what the peer sends unasked: the framebuffer protocol's
// server sends an update when asked for one, and the engine bounds the
// unfinished data it keeps. peakPendingBytes shows how much it came to.
//
// Any thread may call it; the producer appends, the consumer takes.
class ChannelReceiveQueue
{
public:
    static constexpr int kSliceSize = 256 * 1024;

    struct Item
    {
        enum Kind { Bytes, Connected, Disconnected };
        Kind kind = Bytes;
        QByteArray bytes;
        QString peer;
        QString label;
    };

    // Producer: true when no delivery is on its way, so the caller posts one.
    bool appendBytes(const char *data, int size);
    bool appendEvent(Item::Kind kind, const QString &peer, const QString &label);

    // Consumer: everything waiting, in order, swapped into *items (emptied
    // first); false when nothing waits. The next append asks for a new delivery.
    bool takeAll(std::vector<Item> *items);
    // Consumer: a slice it is done with; used again when nobody else holds it.
    void recycle(QByteArray &&slice);

    // Bytes appended and not taken yet, and the most there ever were.
    qint64 pendingBytes() const;
    qint64 peakPendingBytes() const;

private:
    bool posting();

    mutable QMutex mMutex;
    std::vector<Item> mItems;
    std::vector<QByteArray> mSpares;
    bool mPosted = false;
    qint64 mPending = 0;
    qint64 mPeak = 0;
};
