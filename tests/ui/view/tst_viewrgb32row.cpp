// The view's comparison and writing of default-format rows, plain and on
// AVX2: for rows of every width up to 70 (the vectorised loop's every tail),
// with one differing pixel at each place or none, and padding bits of any
// value in the framebuffer's pixels, which the image never shows.
#include "TestMain.h"

#include "ui/view/ViewRgb32Row.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using namespace SkvViewer;

class TestViewRgb32Row : public QObject
{
    Q_OBJECT

private slots:
    void differsAndWrites_data();
    void differsAndWrites();
};

void TestViewRgb32Row::differsAndWrites_data()
{
    QTest::addColumn<bool>("avx2");
    QTest::newRow("plain") << false;
    QTest::newRow("AVX2") << true;
}

void TestViewRgb32Row::differsAndWrites()
{
    QFETCH(bool, avx2);
    const ViewRgb32Row::Functions functions = avx2 ? ViewRgb32Row::avx2() : ViewRgb32Row::plain();
    if (!functions.differs || !functions.write)
        QSKIP("the processor has no AVX2");
    constexpr quint32 kUntouched = 0x5A5A5A5Au;
    constexpr quint32 kPadding[] = { 0x00000000u, 0xFF000000u, 0x01000000u, 0x80000000u, 0x7F000000u };
    QRandomGenerator random(7);
    for (int w = 1; w <= 70; ++w) {
        // -1: no pixel differs.
        for (int differing = -1; differing < w; ++differing) {
            // Exactly w pixels each, so that a read past the row is caught.
            const size_t n = size_t(w);
            std::vector<quint32> source(n), shown(n);
            for (int x = 0; x < w; ++x) {
                const quint32 rgb = random.generate() & 0x00FFFFFFu;
                source[size_t(x)] = rgb | kPadding[(x + w) % 5];
                shown[size_t(x)] = rgb | 0xFF000000u;
            }
            // One bit of one channel, a different one at each place.
            if (differing >= 0)
                shown[size_t(differing)] ^= 1u << (differing * 7 % 24);
            const bool expected = differing >= 0;
            const QString where = QStringLiteral("width %1, pixel %2 differing").arg(w).arg(differing);

            if (functions.differs(source.data(), shown.data(), w) != expected)
                QFAIL(qPrintable(where + QStringLiteral(": wrong answer from differs")));

            // The image's row with a pixel of room on each side.
            std::vector<quint32> image(size_t(w) + 2, kUntouched);
            std::copy(shown.begin(), shown.end(), image.begin() + 1);
            if (functions.write(source.data(), image.data() + 1, w) != expected)
                QFAIL(qPrintable(where + QStringLiteral(": wrong answer from write")));
            for (int x = -1; x <= w; ++x) {
                const quint32 want = x >= 0 && x < w ? source[size_t(x)] | 0xFF000000u : kUntouched;
                if (image[size_t(x + 1)] != want)
                    QFAIL(qPrintable(where + QStringLiteral(": pixel %1 written as %2, expected %3")
                                                 .arg(x)
                                                 .arg(image[size_t(x + 1)], 8, 16, QLatin1Char('0'))
                                                 .arg(want, 8, 16, QLatin1Char('0'))));
            }
        }
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestViewRgb32Row)

#include "tst_viewrgb32row.moc"
