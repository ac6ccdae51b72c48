// Every decoder of the encoding table measures a rectangle as it decodes
// it: the length measure() gives is what decode() consumes, a rectangle cut
// short at any byte waits in both, and one that is refused is refused by
// both. The engine asks for the next update on the measured lengths, and
// recordings are cut into updates with them.
#include "TestMain.h"

#include "EncodingSamples.h"

#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <algorithm>

using namespace SkvViewer;

class TestDecoderMeasure : public QObject
{
    Q_OBJECT

private slots:
    // A new pixel encoding brings rectangles for the tests below.
    void everyPixelEncodingHasSamples()
    {
        const QList<EncodingSample> samples = EncodingSamples::decodable();
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            if (row.kind != RfbEncodingTable::Kind::Pixel)
                continue;
            const bool found = std::any_of(samples.begin(), samples.end(),
                                           [&](const EncodingSample &s) { return s.encoding == row.encoding; });
            QVERIFY2(found, row.name);
        }
    }

    void measureAgreesWithDecode_data()
    {
        QTest::addColumn<qint32>("encoding");
        QTest::addColumn<QByteArray>("rect");
        QTest::addColumn<QString>("refusal");
        for (const EncodingSample &sample : EncodingSamples::all())
            QTest::newRow(qPrintable(sample.name)) << sample.encoding << sample.rect << sample.refusal;
    }

    // Every prefix of the payload, then all of it with the next rectangle's
    // header behind, through one decoder as the engine retries a rectangle.
    void measureAgreesWithDecode()
    {
        QFETCH(qint32, encoding);
        QFETCH(QByteArray, rect);
        QFETCH(QString, refusal);
        constexpr int kHeader = RfbMessages::kRectHeaderLength;
        RfbFrameBuffer fb;
        QVERIFY(fb.reinit(EncodingSamples::kSide, EncodingSamples::kSide, defaultPixelFormat));
        RfbDecoderTable decoders(&fb);
        decoders.createDecoders();
        QVERIFY(!decoders.initAll(defaultPixelFormat));
        const RfbDecoderTable::Entry *entry = decoders.find(encoding);
        QVERIFY(entry);
        RfbRectHeader header;
        QVERIFY(RfbMessages::parseRectHeader(reinterpret_cast<const uchar *>(rect.constData()), rect.size(), header)
                    .isOk());
        QVERIFY(decoders.accepts(*entry, header.rect));

        const qint64 length = rect.size() - kHeader;
        const QByteArray next = RfbMessages::rectHeader(0, 0, 1, 1, encoding);
        for (qint64 prefix = 0; prefix <= length; ++prefix) {
            const QByteArray what = QByteArray::number(prefix) + " of " + QByteArray::number(length) + " bytes";
            const auto *payload = reinterpret_cast<const uchar *>(rect.constData()) + kHeader;
            const RfbParseResult measured = entry->decoder->measure(payload, prefix, header.rect);
            RfbInputBuffer buffer;
            buffer.append(rect.left(int(kHeader + prefix)));
            if (prefix == length)
                buffer.append(next);
            const int before = buffer.size();
            const int result = decoders.decode(*entry, buffer, header.rect);
            if (measured.isInvalid()) {
                QVERIFY2(!refusal.isEmpty(), (what + ": " + measured.error).constData());
                QCOMPARE(QString::fromLatin1(measured.error), refusal);
                QCOMPARE(result, int(DecoderInterface::Refused));
                QVERIFY2(decoders.errorString().contains(refusal), qPrintable(decoders.errorString()));
                QCOMPARE(buffer.size(), before);
                return;
            }
            if (measured.needsMore()) {
                QVERIFY2(measured.length > prefix && (!refusal.isEmpty() || measured.length <= length),
                         what.constData());
                QVERIFY2(result == DecoderInterface::NeedMore, what.constData());
                QCOMPARE(buffer.size(), before);
                const qint64 needed = entry->decoder->neededBytes();
                QVERIFY2(needed > kHeader + prefix && (!refusal.isEmpty() || needed <= kHeader + length),
                         what.constData());
                continue;
            }
            QVERIFY2(measured.isOk() && measured.length == prefix, what.constData());
            QVERIFY2(result == DecoderInterface::Done, (what + ": " + decoders.errorString().toUtf8()).constData());
            QCOMPARE(buffer.toByteArray(), next);
        }
        QVERIFY2(refusal.isEmpty(), "not refused");
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestDecoderMeasure)
#include "tst_decodermeasure.moc"
