// Renders the SVG icons into PNG files at build time, so that the viewer
// loads plain PNGs from its resources and needs no SVG support at run time.
//
//   icon-render <output-dir> <name>=<file.svg>[:<#rrggbb>] ...
//
// Each icon is drawn at the size its SVG declares. A colour after the file
// recolours every drawn pixel (keeping its coverage), which gives the grey
// variants of disabled buttons from the same drawing.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(const QString &svgPath, const QString &pngPath, const QString &tint)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "icon-render: cannot read %s\n", qPrintable(svgPath));
        return false;
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "icon-render: %s declares no size\n", qPrintable(svgPath));
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        if (!tint.isEmpty()) {
            const QColor colour(tint);
            if (!colour.isValid()) {
                std::fprintf(stderr, "icon-render: bad colour %s\n", qPrintable(tint));
                return false;
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), colour);
        }
    }
    if (!image.save(pngPath, "PNG")) {
        std::fprintf(stderr, "icon-render: cannot write %s\n", qPrintable(pngPath));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: icon-render <output-dir> <name>=<file.svg>[:<#rrggbb>] ...\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "icon-render: cannot make %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (int i = 2; i < args.size(); ++i) {
        const QString &spec = args.at(i);
        const int eq = spec.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "icon-render: bad argument %s\n", qPrintable(spec));
            return 2;
        }
        QString source = spec.mid(eq + 1);
        QString tint;
        const int colon = source.lastIndexOf(QLatin1String(":#"));
        if (colon > 0) {
            tint = source.mid(colon + 1);
            source.truncate(colon);
        }
        if (!render(source, out.filePath(spec.left(eq) + QStringLiteral(".png")), tint))
            return 1;
    }
    return 0;
}
