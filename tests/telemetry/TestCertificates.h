#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace testsupport {

// A certificate authority and a server certificate for 127.0.0.1 and
// "localhost", made by openssl into a folder of the test's own. Each instance
// is its own authority, so a second one gives a certificate the first one's
// trust does not cover.
class TestCertificates
{
public:
    // Runs openssl in `folder` (created when missing); false with a warning
    // when a step fails.
    bool create(const QString &folder);

    QSslCertificate caCertificate() const { return mCa; }
    QSslCertificate serverCertificate() const { return mServer; }
    QSslKey serverKey() const { return mKey; }

    // Adds the authority to the process's default TLS configuration, so that
    // every network manager made afterwards trusts it.
    void trustProcessWide() const;

private:
    QSslCertificate mCa;
    QSslCertificate mServer;
    QSslKey mKey;
};

} // namespace testsupport
