// Every pixel encoding of the encoding table shows the picture its samples
// carry (EncodingSamples): each sample arrives as a server's update through
// the engine, whole and a byte at a time, decoded in order and on workers,
// onto a framebuffer that held the samples' ground, and every pixel is
// compared. Comparing a decoder with itself (a replay, a measure) passes a
// decoder that reads its pixels wrong; this does not.
#include "EncodingSamples.h"
#include "EngineTestSupport.h"
#include "TestMain.h"

#include "rfb/RfbEncodingTable.h"

#include <QMutexLocker>

#include <algorithm>

using namespace enginetest;

class TestDecodedPixels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }

    // A new pixel encoding brings samples with their pixels.
    void everyPixelEncodingHasExpectedPixels()
    {
        const QList<EncodingSample> samples = EncodingSamples::decodable();
        const QRect frame(0, 0, EncodingSamples::kSide, EncodingSamples::kSide);
        for (const EncodingSample &s : samples) {
            QVERIFY2(!s.area.isEmpty() && frame.contains(s.area), qPrintable(s.name));
            QVERIFY2(s.pixels.size() == s.area.width() * s.area.height(), qPrintable(s.name));
        }
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            if (row.kind != RfbEncodingTable::Kind::Pixel)
                continue;
            QVERIFY2(std::any_of(samples.begin(), samples.end(),
                                 [&](const EncodingSample &s) { return s.encoding == row.encoding; }),
                     row.name);
        }
    }

    void decodesToItsPixels_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("workers");
        const QList<EncodingSample> samples = EncodingSamples::decodable();
        for (int i = 0; i < samples.size(); ++i) {
            const QByteArray name = samples.at(i).name.toUtf8();
            QTest::addRow("%s, whole, in order", name.constData()) << i << 0 << 0;
            QTest::addRow("%s, whole, on workers", name.constData()) << i << 0 << 2;
            QTest::addRow("%s, byte by byte, in order", name.constData()) << i << 1 << 0;
            QTest::addRow("%s, byte by byte, on workers", name.constData()) << i << 1 << 2;
        }
    }

    void decodesToItsPixels()
    {
        QFETCH(int, sample);
        QFETCH(int, piece);
        QFETCH(int, workers);
        const EncodingSample s = EncodingSamples::decodable().at(sample);
        constexpr int side = EncodingSamples::kSide;
        Engine e;
        e.handler.setDecodeWorkers(workers);
        feed(e.handler, serverHandshake(side, side), 0);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.frameBuffer.width, side);
        QCOMPARE(e.frameBuffer.pixelFormat, defaultPixelFormat);
        {
            // In the default format a pixel is 0x00RRGGBB.
            QMutexLocker locker(&e.frameBuffer.lock);
            auto *px = reinterpret_cast<quint32 *>(e.frameBuffer.pixels);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    px[y * side + x] = EncodingSamples::ground(x, y);
        }

        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + s.rect, piece);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(e.handler.rectangleCount(s.encoding), quint64(1));

        const QImage got = e.image();
        QCOMPARE(got.size(), QSize(side, side));
        int wrong = 0;
        QString first;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const quint32 expected = EncodingSamples::expectedPixel(s, x, y);
                const quint32 pixel = got.pixel(x, y) & 0xFFFFFFu;
                if (pixel != expected && wrong++ == 0)
                    first = QStringLiteral("%1,%2 is %3, not %4")
                                .arg(x)
                                .arg(y)
                                .arg(pixel, 6, 16, QLatin1Char('0'))
                                .arg(expected, 6, 16, QLatin1Char('0'));
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels wrong, first %2").arg(wrong).arg(first)));
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestDecodedPixels)
#include "tst_decodedpixels.moc"
