// e2e-picture: finds a remote desktop's picture on the viewer's screen.
//
//   e2e-picture DESKTOP.png SCREEN.png
//
// DESKTOP is the desktop's own screen (grabbed from its X server), SCREEN the
// screen that the viewer runs on. The desktop has a plain background; the
// area of the screen in that colour gives the box in which the viewer shows
// the picture, whatever its scaling. The desktop, scaled to that box, is then
// compared block by block, with room for JPEG and for the viewer's own
// widgets over a few blocks (the action bar).
//
// Prints "box X Y W H" and the block counts; exit 0 when the picture is
// there, 1 when it is not (with the reason), 2 on bad input.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kColourTolerance = 40; // sum over the channels, per pixel
constexpr int kBlockTolerance = 28;  // per channel, block means
constexpr int kGridX = 32;
constexpr int kGridY = 24;

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QRgb dominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            ++counts[line[x] | 0xff000000u];
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

struct Mean
{
    int r = 0, g = 0, b = 0;
};

Mean blockMean(const QImage &image, const QRect &rect)
{
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
            ++n;
        }
    }
    if (n == 0)
        return {};
    return {int(r / n), int(g / n), int(b / n)};
}

bool close(const Mean &a, const Mean &b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

} // namespace

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    if (argc != 3) {
        out << "usage: e2e-picture DESKTOP.png SCREEN.png\n";
        return 2;
    }
    const QImage desktop = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage screen = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (desktop.isNull() || screen.isNull()) {
        out << "cannot read the images\n";
        return 2;
    }

    // Rows and columns of the screen that hold enough background-coloured
    // pixels; stray pixels of that colour elsewhere do not count.
    const QRgb background = dominantColour(desktop);
    QVector<int> rows(screen.height()), columns(screen.width());
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (distance(line[x], background) <= kColourTolerance) {
                ++rows[y];
                ++columns[x];
            }
        }
    }
    const int rowPeak = *std::max_element(rows.cbegin(), rows.cend());
    const int columnPeak = *std::max_element(columns.cbegin(), columns.cend());
    if (rowPeak < 16 || columnPeak < 16) {
        out << "the desktop's background colour " << QColor(background).name() << " is not on the screen\n";
        return 1;
    }
    auto first = [](const QVector<int> &v, int threshold) {
        return int(std::find_if(v.cbegin(), v.cend(), [threshold](int c) { return c >= threshold; }) - v.cbegin());
    };
    auto last = [](const QVector<int> &v, int threshold) {
        return int(v.size() - 1 - (std::find_if(v.crbegin(), v.crend(), [threshold](int c) { return c >= threshold; }) - v.crbegin()));
    };
    const QRect box(QPoint(first(columns, columnPeak / 20), first(rows, rowPeak / 20)),
                    QPoint(last(columns, columnPeak / 20), last(rows, rowPeak / 20)));
    out << "box " << box.x() << ' ' << box.y() << ' ' << box.width() << ' ' << box.height() << '\n';

    const double expectedAspect = double(desktop.width()) / desktop.height();
    const double aspect = double(box.width()) / box.height();
    if (std::abs(aspect - expectedAspect) / expectedAspect > 0.04 || box.width() < 64) {
        out << "the box's shape " << box.width() << 'x' << box.height() << " is not the desktop's "
            << desktop.width() << 'x' << desktop.height() << '\n';
        return 1;
    }

    const QImage scaled = desktop.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shown = screen.copy(box);
    const Mean plain{qRed(background), qGreen(background), qBlue(background)};
    int matched = 0, total = 0, structured = 0, structuredMatched = 0;
    for (int gy = 0; gy < kGridY; ++gy) {
        for (int gx = 0; gx < kGridX; ++gx) {
            const QRect block(QPoint(gx * box.width() / kGridX, gy * box.height() / kGridY),
                              QPoint((gx + 1) * box.width() / kGridX - 1, (gy + 1) * box.height() / kGridY - 1));
            const Mean expected = blockMean(scaled, block);
            const bool ok = close(expected, blockMean(shown, block), kBlockTolerance);
            ++total;
            matched += ok;
            if (!close(expected, plain, kBlockTolerance)) {
                ++structured;
                structuredMatched += ok;
            }
        }
    }
    out << "blocks " << matched << '/' << total << ", of them not background " << structuredMatched << '/' << structured
        << '\n';
    if (structured < 8) {
        out << "the desktop shows too little besides its background to compare\n";
        return 1;
    }
    if (matched * 100 < total * 90 || structuredMatched * 100 < structured * 75) {
        out << "the picture in the box differs from the desktop\n";
        return 1;
    }
    return 0;
}
