/*
 * Makes a throwaway certificate authority and a localhost server certificate by running the
 * openssl command line in a given folder, then loads the PEM files into Qt certificate and key
 * members. create must succeed before the accessors or trustProcessWide have anything non-null to
 * offer. Each step is a separate openssl process. The first failing step ends the chain, and that
 * process's output goes to the warning log.
 */
#include "TestCertificates.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

namespace testsupport {

namespace {

// The working directory is the folder, so openssl's relative file names land there. Merged
// channels put both stdout and stderr into the warning. False on a 30 s timeout, a crash or a
// non-zero exit code.
bool runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "openssl" << arguments << "failed:" << process.readAll();
        return false;
    }
    return true;
}

// An empty array when the file cannot be opened, which leaves the certificate or key built from it
// null.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool TestCertificates::create(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Shared by both key-creating requests: a new EC key on the prime256v1 curve, written
    // unencrypted (-nodes) so Qt can load it without a passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(folder + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();

    // Order matters: a self-signed CA with critical CA:TRUE and certificate-signing usage, then a
    // request for CN=localhost, then the CA signs it using server.ext. -CAcreateserial makes the
    // serial file the CA needs. && skips the later steps once one fails.
    const bool ok =
        runOpenssl(folder, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                               + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                             QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                             QStringLiteral("-subj"), QStringLiteral("/CN=ospray test CA"),
                                             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && runOpenssl(folder, QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ec
                                  + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                                QStringLiteral("-out"), QStringLiteral("server.csr"),
                                                QStringLiteral("-subj"), QStringLiteral("/CN=localhost")})
        && runOpenssl(folder, QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                          QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                                          QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                                          QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                                          QStringLiteral("server.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                          QStringLiteral("-extfile"), QStringLiteral("server.ext")});
    if (!ok)
        return false;

    mCa = QSslCertificate(readFile(folder + QStringLiteral("/ca.crt")), QSsl::Pem);
    mServer = QSslCertificate(readFile(folder + QStringLiteral("/server.crt")), QSsl::Pem);
    mKey = QSslKey(readFile(folder + QStringLiteral("/server.key")), QSsl::Ec, QSsl::Pem);
    // True only when all three files parsed.
    return !mCa.isNull() && !mServer.isNull() && !mKey.isNull();
}

// Copies the default configuration, appends the CA and writes it back. Calling this twice adds the
// CA twice.
void TestCertificates::trustProcessWide() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    authorities.append(mCa);
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace testsupport
