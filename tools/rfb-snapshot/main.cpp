// rfb-snapshot HOST:PORT OUT.png [--updates N] [--timeout SECONDS]
//              [--encodings NAME,...]
//
// Connects the viewer's RFB engine over TCP to an RFB server (security type
// None), runs the session until N framebuffer updates have completed
// (default 3) or the time-out passes (default 30 s), and writes the
// framebuffer as PNG. Exits 0 when a picture was written; otherwise non-zero
// with the reason on standard error. At the end it prints on standard error
// how many rectangles of each encoding it received. --encodings asks the
// server for these pixel encodings only, in this order (names of the
// encoding table, in any case: "tight,copyrect"), instead of all of them;
// the pseudo-encodings and levels are asked for as always.
#include "rfb/RfbEncodingOptions.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbEngine.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbFrameBufferImage.h"
#include "rfb/RfbTcpTransport.h"

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>

using namespace SkvViewer;

namespace {

// The names --encodings takes.
QString pixelEncodingNames()
{
    QStringList names;
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        if (row.kind == RfbEncodingTable::Kind::Pixel)
            names << QString::fromLatin1(row.name).toLower();
    }
    return names.join(QLatin1Char(','));
}

void usage()
{
    std::fprintf(stderr,
                 "usage: rfb-snapshot HOST:PORT OUT.png [--updates N] [--timeout SECONDS] [--encodings NAME,...]\n"
                 "       encodings: %s\n",
                 qPrintable(pixelEncodingNames()));
}

// "tight,copyrect" into the encodings' numbers; false on a name that is not
// a pixel encoding of the table, or one named twice.
bool parseEncodings(const QString &text, QVector<qint32> *out)
{
    for (const QString &name : text.split(QLatin1Char(','))) {
        const RfbEncodingTable::Row *row = RfbEncodingTable::findByName(name.trimmed());
        if (!row || row->kind != RfbEncodingTable::Kind::Pixel || out->contains(row->encoding)) {
            std::fprintf(stderr, "rfb-snapshot: \"%s\" is not a pixel encoding (or named twice)\n",
                         qPrintable(name.trimmed()));
            return false;
        }
        *out << row->encoding;
    }
    return true;
}

// "Tight 12, CopyRect 3, ...": every encoding a server may send, in the table's order.
QString rectangleCounts(const RfbEngine &handler)
{
    QStringList counts;
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        if (row.pseudo != RfbEncodingTable::Pseudo::NeverSent)
            counts << QStringLiteral("%1 %2").arg(QLatin1String(row.name)).arg(handler.rectangleCount(row.encoding));
    }
    return counts.join(QStringLiteral(", "));
}

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QStringList positional;
    int updates = 3;
    int timeoutSeconds = 30;
    bool verbose = false;
    RfbEncodingOptions encodingOptions;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--updates") && i + 1 < args.size())
            updates = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--timeout") && i + 1 < args.size())
            timeoutSeconds = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--encodings") && i + 1 < args.size())
            ok = parseEncodings(args.at(++i), &encodingOptions.pixelEncodings);
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            positional << a;
        if (!ok || updates < 1 || timeoutSeconds < 1 || timeoutSeconds > 86400) {
            usage();
            return 2;
        }
    }
    if (positional.size() != 2) {
        usage();
        return 2;
    }
    const int colon = positional.at(0).lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon > 0 ? positional.at(0).mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port == 0 || port > 65535) {
        std::fprintf(stderr, "rfb-snapshot: expected HOST:PORT, got %s\n", qPrintable(positional.at(0)));
        return 2;
    }
    const QString host = positional.at(0).left(colon);
    const QString outPath = positional.at(1);
    if (!verbose)
        qInstallMessageHandler(quietMessages);

    RfbFrameBuffer frameBuffer;
    RfbEngine handler(&frameBuffer);
    handler.setEncodingOptions(encodingOptions);
    RfbTcpTransport transport;
    transport.attach(&handler);

    int exitCode = -1;
    auto finish = [&](int code, const QString &reason) {
        if (exitCode != -1)
            return;
        exitCode = code;
        if (code == 0 || handler.completedUpdates() > 0) {
            const QImage image = RfbFrameBufferImage::toImage(frameBuffer);
            if (image.isNull() || !image.save(outPath, "PNG")) {
                std::fprintf(stderr, "rfb-snapshot: cannot write %s\n", qPrintable(outPath));
                exitCode = 1;
            } else {
                std::fprintf(stderr, "rfb-snapshot: %dx%d \"%s\" after %llu updates -> %s\n", image.width(),
                             image.height(), qPrintable(handler.serverSettings().desktopName),
                             static_cast<unsigned long long>(handler.completedUpdates()), qPrintable(outPath));
            }
        }
        if (!reason.isEmpty())
            std::fprintf(stderr, "rfb-snapshot: %s\n", qPrintable(reason));
        std::fprintf(stderr, "rfb-snapshot: rectangles: %s\n", qPrintable(rectangleCounts(handler)));
        // Our own end of the connection: no loss to the engine.
        handler.endSession();
        transport.disconnectFromServer();
        QTimer::singleShot(0, &app, [&] { app.exit(exitCode); });
    };

    QObject::connect(&handler, &RfbEngine::signalUpdateCompleted, &app, [&](quint64 count) {
        if (count >= quint64(updates))
            finish(0, QString());
    });
    QObject::connect(&handler, &RfbEngine::signalReConnect, &app, [&] {
        finish(1, handler.hasFailed() ? handler.failureText() : QStringLiteral("the server stopped sending updates"));
    });
    QObject::connect(&transport, &RfbTcpTransport::errorOccurred, &app, [&](const QString &message) {
        finish(1, QStringLiteral("connection: %1").arg(message));
    });

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &handler, &RfbEngine::slotCheckServerTimeout);
    tick.start(1000);
    QTimer::singleShot(timeoutSeconds * 1000, &app, [&] {
        if (handler.completedUpdates() > 0)
            finish(0, QStringLiteral("time-out after %1 of %2 updates").arg(handler.completedUpdates()).arg(updates));
        else
            finish(1, QStringLiteral("no framebuffer update within %1 s").arg(timeoutSeconds));
    });

    transport.connectToServer(host, quint16(port));
    return app.exec();
}
