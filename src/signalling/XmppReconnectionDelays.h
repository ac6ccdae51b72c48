#pragma once

#include <QXmppClient.h>

// The delays (ms) of the reconnection schedule. Tests shorten them.
struct XmppReconnectionDelays
{
    int minimum = 1000; // after a keep-alive error
    int first = 10000;  // socket errors, tries 0 to 4
    int second = 20000; // tries 5 to 9
    int third = 40000;  // tries 10 to 14
    int maximum = 60000; // 15 tries or more, and every XMPP stream error

    // The delay after `error` when `tries` reconnections were tried since the
    // last successful connection; -1 for no reconnection.
    int delayFor(QXmppClient::Error error, int tries) const
    {
        switch (error) {
        case QXmppClient::XmppStreamError:
            return maximum;
        case QXmppClient::KeepAliveError:
            return minimum;
        case QXmppClient::SocketError:
            if (tries < 5)
                return first;
            if (tries < 10)
                return second;
            if (tries < 15)
                return third;
            return maximum;
        case QXmppClient::NoError:
            break;
        }
        return -1;
    }
};
