/*
 * Decides per URL whether telemetry may be sent there and whether a secret header may travel with
 * it; isAllowed builds on isHttps, and mayCarry combines isSecretHeader with isHttps.
 */
#include "telemetry/HttpAddressPolicy.h"

#include <QHostAddress>

namespace telemetry {

bool HttpAddressPolicy::isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

bool HttpAddressPolicy::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (isHttps(url))
        return true;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool HttpAddressPolicy::isSecretHeader(const QByteArray &name)
{
    // Trimming and lowering first make " RD-API-KEY" and "TokenParam" match as well.
    const QByteArray lower = name.trimmed().toLower();
    return lower == "rd-api-key" || lower == "tokenparam";
}

bool HttpAddressPolicy::mayCarry(const QUrl &url, const QByteArray &name)
{
    return !isSecretHeader(name) || isHttps(url);
}

} // namespace telemetry
