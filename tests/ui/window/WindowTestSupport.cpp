/*
 * Helpers for the window tests: grab a widget as an RGB32 image and count the pixels of one
 * colour, build a parsed link whose Base64 parameters carry a fixed token plus any given ones, and
 * make XMPP options aimed at a loopback port found free and then released.
 */
#include "WindowTestSupport.h"

#include <QTcpServer>

namespace windowtest {

QImage grabOf(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int countPixels(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // Only the low 24 bits are compared, so the alpha byte never affects the count.
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

KvrLink linkWith(const QString &params)
{
    QString all = QStringLiteral("token=0123456789abcdef0123456789abcdef");
    // Empty params add no '&', leaving the token alone.
    if (!params.isEmpty())
        all += QLatin1Char('&') + params;
    KvrLink link;
    link.link = QStringLiteral("kvr://0123456789abcdef0123456789abcdef.viewer@acme.test.invalid?params=")
                + QString::fromLatin1(all.toUtf8().toBase64());
    link.valid = link.parse(link.link);
    return link;
}

settings::XmppOptions deadXmppOptions()
{
    QTcpServer probe;
    // Listening on port 0 lets the system pick a free port; closing the server at once leaves
    // nothing listening there.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    settings::XmppOptions options;
    options.host = QStringLiteral("127.0.0.1");
    options.domain = QStringLiteral("test.invalid");
    options.port = port;
    options.tlsMode = 2;
    return options;
}

} // namespace windowtest
