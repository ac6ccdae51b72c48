#include "TestMain.h"

#include "signalling/ChannelCodec.h"
#include "signalling/PacketHeader.h"
#include "signalling/PingPacket.h"
#include "signalling/RfbPacket.h"

#include <QtEndian>

using namespace wuqchannel;

namespace {

// A message: header fields as given, then `extra` payload bytes of 0x5A.
QByteArray message(quint16 magic, quint8 type, quint32 length, int extra, quint64 sequence = 0)
{
    QByteArray out(PacketHeader::Size, '\0');
    PacketHeader header;
    header.magic = magic;
    header.type = type;
    header.length = length;
    header.sequence = sequence;
    header.write(out.data());
    return out + QByteArray(extra, '\x5A');
}

} // namespace

class TestPacketCodec : public QObject
{
    Q_OBJECT

private slots:
    void headerLayout()
    {
        RfbPacket packet(QByteArray("abc"));
        QByteArray out;
        QVERIFY(packet.serialize(out));
        // magic 0xAB75, type 1, length 3, sequence 0, payload
        const QByteArray expected = QByteArray::fromHex("75AB01" "03000000" "0000000000000000") + "abc";
        QCOMPARE(out, expected);
        QCOMPARE(packet.totalSize(), 18);
        QCOMPARE(packet.type(), quint8(1));
    }

    void piecesOf40000()
    {
        QByteArray data(40000, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        QByteArray joined;
        const QList<int> sizes{16384, 16384, 7232};
        int offset = 0;
        for (int size : sizes) {
            QByteArray out;
            QVERIFY(ChannelCodec::encode(kProtocolPackets, kSourceRfbData, data.mid(offset, size), &out));
            QCOMPARE(out.size(), size + 15);
            QVERIFY(out.startsWith(QByteArray::fromHex("75AB01")));
            PacketHeader header;
            QVERIFY(PacketHeader::read(out.constData(), out.size(), &header));
            QCOMPARE(header.length, quint32(size));
            QCOMPARE(header.sequence, quint64(0));
            QByteArray back;
            QVERIFY(ChannelCodec::decode(kProtocolPackets, out, &back));
            joined += back;
            offset += size;
        }
        QCOMPARE(joined, data);
    }

    void encodeRules_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("framed");
        QTest::addColumn<QString>("message");
        QTest::newRow("raw, unchanged") << 0 << 0 << true << false << QString();
        QTest::newRow("raw, rfb data") << 0 << 1 << true << false << QString();
        QTest::newRow("packets, unchanged") << 1 << 0 << true << false << QString();
        QTest::newRow("packets, rfb data") << 1 << 1 << true << true << QString();
        QTest::newRow("packets, source 2") << 1 << 2 << false << false << "Invalid data source type 2";
        QTest::newRow("protocol 2") << 2 << 1 << false << false << "Invalid protocol 2";
    }

    void encodeRules()
    {
        QFETCH(int, protocol);
        QFETCH(int, source);
        QFETCH(bool, ok);
        QFETCH(bool, framed);
        QFETCH(QString, message);
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        const QByteArray payload("payload");
        QByteArray out;
        QCOMPARE(ChannelCodec::encode(ProtocolVersion(protocol), DataSourceType(source), payload, &out), ok);
        if (ok)
            QCOMPARE(out, framed ? message_(payload) : payload);
    }

    void decodeTable_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("message");

        const QByteArray hundred(100, '\x5A');
        QTest::newRow("length 0 takes the rest") << 1 << message(0xAB75, 1, 0, 100) << true << hundred << QString();
        QTest::newRow("exact length") << 1 << message(0xAB75, 1, 100, 100) << true << hundred << QString();
        QTest::newRow("header only, length 0") << 1 << message(0xAB75, 1, 0, 0) << true << QByteArray() << QString();
        QTest::newRow("length 10, 12 bytes") << 1 << message(0xAB75, 1, 10, 12) << false << QByteArray()
                                             << "Invalid packet size. Expected: 10, real: 12";
        QTest::newRow("length larger than the message") << 1 << message(0xAB75, 1, 0xFFFFFFFF, 3) << false << QByteArray()
                                                        << "Invalid packet size. Expected: 4294967295, real: 3";
        QTest::newRow("14 bytes") << 1 << message(0xAB75, 1, 0, 0).left(14) << false << QByteArray()
                                  << "Invalid packet in data channel";
        QTest::newRow("empty") << 1 << QByteArray() << false << QByteArray() << "Invalid packet in data channel";
        QTest::newRow("bad magic") << 1 << message(0xAB76, 1, 0, 4) << false << QByteArray() << "Invalid packet in data channel";
        QTest::newRow("swapped magic") << 1 << message(0x75AB, 1, 0, 4) << false << QByteArray() << "Invalid packet in data channel";
        QTest::newRow("type 0") << 1 << message(0xAB75, 0, 0, 4) << false << QByteArray() << "Invalid packet type in data channel";
        QTest::newRow("type 2 (ping) dropped") << 1 << message(0xAB75, 2, 8, 8) << false << QByteArray() << QString();
        QTest::newRow("type 3 dropped") << 1 << message(0xAB75, 3, 0, 4) << false << QByteArray() << QString();
        QTest::newRow("type 4 dropped") << 1 << message(0xAB75, 4, 0, 4) << false << QByteArray() << QString();
        QTest::newRow("type 5 dropped") << 1 << message(0xAB75, 5, 0, 4) << false << QByteArray() << QString();
        QTest::newRow("type 6") << 1 << message(0xAB75, 6, 0, 4) << false << QByteArray() << "Invalid packet type in data channel";
        QTest::newRow("raw keeps a magic") << 0 << message(0xAB75, 1, 0, 4) << true << message(0xAB75, 1, 0, 4) << QString();
        QTest::newRow("raw keeps short input") << 0 << QByteArray("ab") << true << QByteArray("ab") << QString();
        QTest::newRow("protocol 3") << 3 << QByteArray("ab") << false << QByteArray() << "Invalid protocol 3";
    }

    void decodeTable()
    {
        QFETCH(int, protocol);
        QFETCH(QByteArray, input);
        QFETCH(bool, delivered);
        QFETCH(QByteArray, payload);
        QFETCH(QString, message);
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        QByteArray out;
        QCOMPARE(ChannelCodec::decode(ProtocolVersion(protocol), input, &out), delivered);
        if (delivered)
            QCOMPARE(out, payload);
    }

    void rfbPacketParse_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("short header") << QByteArray(10, '\0') << false << "Invalid packet header.";
        QTest::newRow("bad magic") << message(0x1234, 1, 0, 2) << false << "Invalid packet header.";
        QTest::newRow("size mismatch") << message(0xAB75, 1, 5, 6) << false << "Invalid packet size. Expected: 5, real: 6";
        QTest::newRow("type not looked at") << message(0xAB75, 9, 2, 2, 77) << true << QString();
    }

    void rfbPacketParse()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        RfbPacket packet;
        QCOMPARE(packet.parse(input), valid);
        QCOMPARE(packet.isValid(), valid);
        if (!valid)
            QVERIFY(packet.payload().isEmpty());
        else
            QCOMPARE(packet.sequence(), quint64(77));
    }

    void pingPacket()
    {
        PingPacket first;
        PingPacket second;
        QByteArray a;
        QByteArray b;
        QVERIFY(first.serialize(a));
        QVERIFY(second.serialize(b));
        QCOMPARE(a.size(), 23);
        QCOMPARE(first.payloadSize(), 8);
        QCOMPARE(second.sequence(), first.sequence() + 1);
        QCOMPARE(quint8(a.at(2)), quint8(2));

        PingPacket read;
        QVERIFY(read.parse(a));
        QCOMPARE(read.timestamp(), first.timestamp());
        QCOMPARE(read.sequence(), first.sequence());

        QTest::ignoreMessage(QtCriticalMsg, "Invalid packet size. Expected: 4, real: 4");
        QVERIFY(!read.parse(message(0xAB75, 2, 4, 4)));
        QVERIFY(!read.isValid());
        QTest::ignoreMessage(QtCriticalMsg, "Invalid packet size. Expected: 8, real: 9");
        QVERIFY(!read.parse(message(0xAB75, 2, 8, 9)));
    }

private:
    static QByteArray message_(const QByteArray &payload)
    {
        return message(0xAB75, 1, quint32(payload.size()), 0).append(payload);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestPacketCodec)
#include "tst_packetcodec.moc"
