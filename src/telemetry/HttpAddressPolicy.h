#pragma once

#include <QByteArray>
#include <QUrl>

namespace telemetry {

// Where telemetry may go over HTTP: https addresses with a host, and plain
// http only to a loopback address (tests on this machine). Headers that carry
// keys or tokens are handed only to https addresses.
class HttpAddressPolicy
{
public:
    // An https address with a host, or an http address whose host is a
    // loopback address or "localhost".
    static bool isAllowed(const QUrl &url);
    static bool isHttps(const QUrl &url);
    // "rd-api-key" and "tokenParam" (names compared case-insensitively).
    static bool isSecretHeader(const QByteArray &name);
    // True when the header may be sent to this (allowed) address.
    static bool mayCarry(const QUrl &url, const QByteArray &name);
};

} // namespace telemetry
