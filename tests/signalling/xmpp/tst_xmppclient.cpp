/*
 * Checks XmppClient without a real XMPP server: the library configuration made from connection
 * data and deployment settings, the command line and exit codes of a separate probe program,
 * forwarding of signalling errors, logging settings, ownership on destruction, the masking and
 * shaping of the traffic log, and the reconnection delay table. Most traffic-log tests build a
 * client, start a LogCapture, call onXmppLogMessage directly and expect exactly one line in the
 * "xmpp" category. The session's own secrets, its password and the token in its resource, become
 * known to the log only through connectToServer, which connectNowhere calls against a loopback
 * port with nothing behind it.
 */
#include "TestMain.h"

#include "LogCapture.h"

#include "settings/Deployment.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/XmppClient.h"
#include "signalling/XmppConnector.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFileInfo>
#include <QSettings>
#include <QPointer>
#include <QProcess>

#include <memory>

using testsupport::LogCapture;

namespace {

// Starts a session with `password` (and a resource holding a token) against
// a port where nothing listens, retried only after a minute: its secrets are
// known to its traffic log, and no traffic but the test's own reaches it.
void connectNowhere(XmppClient &client, const QString &password)
{
    // The session is started only so the log learns its secrets; the connection itself is expected
    // to fail.
    XmppConnectionData data;
    // After the dash comes a 32-character hex token, which trafficLogMasksSessionSecrets expects
    // masked as "***".
    data.resource = QStringLiteral("kestrel-0123456789abcdef0123456789abcdef");
    data.company = QStringLiteral("acme");
    data.domain = QStringLiteral("d.test");
    data.host = QStringLiteral("127.0.0.1");
    // Port 1 on the loopback address.
    data.port = 1;
    data.password = password;
    // Minute-long delays keep a retry out of any test's captured lines.
    client.setReconnectionDelays({60000, 60000, 60000, 60000, 60000});
    client.connectToServer(data);
}

// The session's password in the rows at the entry's bound: its first
// characters are no other row's.
const QString kBoundSecret = QStringLiteral("Qv7#Straddling-Secret");

} // namespace

// The session without a server: configuration, command line, exit codes,
// the traffic log and the reconnection schedule's table.
class TestXmppClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configuration_data();
    void configuration();
    void commandLine_data();
    void commandLine();
    void pluginErrorEndsWithCode2();
    void otherWebRtcErrorsAreForwarded();
    void loggingDataFromSettings();
    void destructionDeletesExtension();
    void trafficLog_data();
    void trafficLog();
    void trafficLogMasksSessionSecrets();
    void trafficLogJoinsSplitSecrets_data();
    void trafficLogJoinsSplitSecrets();
    void trafficLogOfLargeStanzas_data();
    void trafficLogOfLargeStanzas();
    void trafficLogMasksWhatDoesNotRead_data();
    void trafficLogMasksWhatDoesNotRead();
    void trafficLogAtTheEntrysBound_data();
    void trafficLogAtTheEntrysBound();
    void trafficLogLeavesOutWhitespaceBetweenStanzas_data();
    void trafficLogLeavesOutWhitespaceBetweenStanzas();
    void reconnectionDelays_data();
    void reconnectionDelays();

private:
    // Path of a deployment file that sets a fallback password.
    QString mDeploymentWithFallback;
    // Path of a deployment file with an empty [Xmpp] section.
    QString mDeploymentWithout;
};

void TestXmppClient::initTestCase()
{
    // Both files live under the test environment's root.
    const QString root = testsupport::TestEnvironment::current()->root();
    mDeploymentWithFallback = root + QStringLiteral("/with.ini");
    mDeploymentWithout = root + QStringLiteral("/without.ini");
    QFile with(mDeploymentWithFallback);
    QVERIFY(with.open(QIODevice::WriteOnly));
    with.write("[Xmpp]\nFallbackPassword=fallback-secret\n");
    with.close();
    QFile without(mDeploymentWithout);
    QVERIFY(without.open(QIODevice::WriteOnly));
    // Not closed explicitly; the QFile destructor closes and flushes it when this function
    // returns, before any test reads it.
    without.write("[Xmpp]\n");
}

void TestXmppClient::configuration_data()
{
    QTest::addColumn<QString>("deployment");
    QTest::addColumn<QString>("host");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("tlsMode");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<int>("expectedPort");
    QTest::addColumn<QString>("expectedPassword");
    QTest::addColumn<int>("expectedSecurity");

    // The enumeration values are kept as ints so they fit the int column.
    const int enabled = QXmppConfiguration::TLSEnabled;
    const int disabled = QXmppConfiguration::TLSDisabled;
    const int required = QXmppConfiguration::TLSRequired;
    // The given host, port and password pass through unchanged; TLS mode 2 means required.
    QTest::newRow("given values") << mDeploymentWithFallback << "h.test" << quint16(5222) << "pw" << 2 << "h.test" << 5222
                                  << "pw" << required;
    // An empty host and port 0 fall back to "xmpp." plus the domain on port 443, and an empty
    // password to the deployment's fallback.
    QTest::newRow("empty host, port 0, empty password") << mDeploymentWithFallback << "" << quint16(0) << "" << 2
                                                        << "xmpp.d.test" << 443 << "fallback-secret" << required;
    // Without a deployed fallback, the password stays empty.
    QTest::newRow("no fallback password deployed") << mDeploymentWithout << "" << quint16(0) << "" << 2 << "xmpp.d.test"
                                                   << 443 << "" << required;
    // Per these rows, 0 gives TLS when the server offers it, 1 turns it off, and 2, 3 and -1 all
    // require it.
    QTest::newRow("tls 0: when offered") << mDeploymentWithout << "h" << quint16(1) << "pw" << 0 << "h" << 1 << "pw" << enabled;
    QTest::newRow("tls 1: off") << mDeploymentWithout << "h" << quint16(1) << "pw" << 1 << "h" << 1 << "pw" << disabled;
    QTest::newRow("tls 3: required") << mDeploymentWithout << "h" << quint16(1) << "pw" << 3 << "h" << 1 << "pw" << required;
    QTest::newRow("tls -1: required") << mDeploymentWithout << "h" << quint16(1) << "pw" << -1 << "h" << 1 << "pw" << required;
}

void TestXmppClient::configuration()
{
    QFETCH(QString, deployment);
    QFETCH(QString, host);
    QFETCH(quint16, port);
    QFETCH(QString, password);
    QFETCH(int, tlsMode);
    QFETCH(QString, expectedHost);
    QFETCH(int, expectedPort);
    QFETCH(QString, expectedPassword);
    QFETCH(int, expectedSecurity);

    // The deployment file is chosen before the configuration is built, since the fallback password
    // comes from it.
    settings::Deployment::setFilePath(deployment);
    XmppConnectionData data;
    data.resource = QStringLiteral("kestrel-a@b");
    data.company = QStringLiteral("acme corp");
    data.domain = QStringLiteral("d.test");
    data.host = host;
    data.port = port;
    data.password = password;
    data.tlsMode = tlsMode;
    data.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.test"), 3128);

    const QXmppConfiguration config = XmppClient::configurationFor(data);
    // Cleared before any comparison, so a failing row cannot leave the path set for later tests.
    settings::Deployment::setFilePath(QString());
    QCOMPARE(config.host(), expectedHost);
    QCOMPARE(int(config.port()), expectedPort);
    QCOMPARE(config.password(), expectedPassword);
    QCOMPARE(int(config.streamSecurityMode()), expectedSecurity);
    QCOMPARE(config.domain(), QStringLiteral("d.test"));
    // Resource, a dot and the company, as they are.
    QCOMPARE(config.user(), QStringLiteral("kestrel-a@b.acme corp"));
    // The library resource is fixed, whatever the connection data holds.
    QCOMPARE(config.resource(), QStringLiteral("QXmpp"));
    // The proxy from the connection data is handed to the library.
    QCOMPARE(config.networkProxy().hostName(), QStringLiteral("proxy.test"));
    QVERIFY(!config.ignoreSslErrors());
    QVERIFY(config.useSASLAuthentication());
    QVERIFY(!config.useNonSASLAuthentication());
    // The library's own reconnection is off; retries follow the client's own delay table.
    QVERIFY(!config.autoReconnectionEnabled());
    // Any SASL mechanism but DIGEST-MD5 passes.
    QVERIFY(config.saslAuthMechanism() != QLatin1String("DIGEST-MD5"));
}

void TestXmppClient::commandLine_data()
{
    // Arguments for the probe, its expected exit code, a line its standard output must contain and
    // a text its standard error must contain; an empty text matches any error output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("protocolLine");
    QTest::addColumn<QString>("logText");

    QTest::newRow("none") << QStringList{QStringLiteral("session-1")} << 0 << "protocol=0" << "";
    QTest::newRow("version 1") << QStringList{"session-1", "--prot-ver", "1"} << 0 << "protocol=1" << "";
    // Options may come before the session argument.
    QTest::newRow("short version 1") << QStringList{"-p", "1", "session-1"} << 0 << "protocol=1" << "";
    // A protocol that is no number is logged, but the probe still exits with 0 and protocol 0.
    QTest::newRow("not a number") << QStringList{"--prot-ver", "abc"} << 0 << "protocol=0"
                                  << "Invalid protocol number: abc";
    // Protocol 1 is the highest accepted; 2 and 256 both end with code 1.
    QTest::newRow("version 2") << QStringList{"--prot-ver", "2"} << 1 << "protocol=0"
                               << "Protocol version not supported: 2 Max :1";
    QTest::newRow("version 256") << QStringList{"-p", "256"} << 1 << "protocol=0"
                                 << "Protocol version not supported: 256 Max :1";
    // The stress options take no value.
    QTest::newRow("stress accepted") << QStringList{"--stress", "-s", "session-1"} << 0 << "protocol=0" << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << "protocol=0" << "Unknown option 'bogus'";
    QTest::newRow("missing value") << QStringList{"--prot-ver"} << 1 << "protocol=0" << "Missing value after";
}

void TestXmppClient::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, protocolLine);
    QFETCH(QString, logText);

    QProcess probe;
    // The probe program is expected next to the test executable.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xmppclient_probe"), arguments);
    QVERIFY(probe.waitForFinished(30000));
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    // A crash fails here with the probe's error output shown, before the exit code is compared.
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QCOMPARE(probe.exitCode(), exitCode);
    QVERIFY(QString::fromUtf8(probe.readAllStandardOutput()).contains(protocolLine));
    QVERIFY2(errors.contains(logText), qPrintable(errors));
}

void TestXmppClient::pluginErrorEndsWithCode2()
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment variable puts the probe into its plugin-error mode; only this test sets it.
    env.insert(QStringLiteral("OSPRAY_PROBE_MODE"), QStringLiteral("plugin-error"));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xmppclient_probe"), QStringList());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // A plugin error ends the process normally with code 2, apart from the code 1 of bad
    // arguments.
    QCOMPARE(probe.exitCode(), 2);
}

void TestXmppClient::otherWebRtcErrorsAreForwarded()
{
    XmppClient client(QStringList{QStringLiteral("test")});
    QSignalSpy errors(&client, &XmppClient::webRtcError);
    // Called directly; the signal is checked right after the call with no wait, so it must be
    // emitted before slError returns.
    client.extension()->slError(QStringLiteral("peer_is_busy"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("peer_is_busy"));
}

void TestXmppClient::loggingDataFromSettings()
{
    {
        // Written in its own block so the QSettings object is destroyed, and its values stored,
        // before the client reads them.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TALVEX"),
                           QStringLiteral("Farolink"));
        settings.setValue(QStringLiteral("Debug/Enabled"), true);
        settings.setValue(QStringLiteral("Debug/WebRtcLogLevel"), 3);
    }
    XmppClient client(QStringList{QStringLiteral("test")});
    const WebRtcLoggingData data = client.extension()->loggingData();
    // With debugging on in the settings, both flags are set and the level is read as given.
    QVERIFY(data.flag);
    QVERIFY(data.enabled);
    QCOMPARE(data.level, 3);
    // The log file is checked only by the beginning of its name and its extension, not its full
    // path.
    QVERIFY2(QFileInfo(data.logFilePath).fileName().startsWith(QLatin1String("Kestrel")), qPrintable(data.logFilePath));
    QVERIFY(data.logFilePath.endsWith(QLatin1String(".log")));

    // Removing the Debug group restores the defaults for the check below and for later runs.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TALVEX"), QStringLiteral("Farolink"))
        .remove(QStringLiteral("Debug"));
    XmppClient defaults(QStringList{QStringLiteral("test")});
    QVERIFY(!defaults.extension()->loggingData().enabled);
    // Without those settings, logging is off at level 5.
    QCOMPARE(defaults.extension()->loggingData().level, 5);
}

void TestXmppClient::destructionDeletesExtension()
{
    auto client = std::make_unique<XmppClient>(QStringList{QStringLiteral("test")});
    // A QPointer becomes null when its object is deleted, which is how the test sees the
    // deletions.
    QPointer<WebRtcExtention> extension = client->extension();
    QPointer<QXmppClient> library = client->client();
    // The extension is registered with the client's library session.
    QVERIFY(library->extensions().contains(extension.data()));
    client.reset();
    // Destroying the XmppClient deletes both the extension and the library session.
    QVERIFY(extension.isNull());
    QVERIFY(library.isNull());
}

void TestXmppClient::trafficLog_data()
{
    // An expected `logged` that starts with "• " is compared with the whole line, any other as a
    // substring; a non-empty `absent` must not appear anywhere in the line.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("absent");

    // Rows with one attribute per element: the XML writer orders attributes freely.
    QTest::newRow("received xml re-indented")
        << int(QXmppLogger::ReceivedMessage) << QStringLiteral("<iq type='get'><a><b/></a></iq>")
        << QStringLiteral("• <<< • <iq type=\"get\">\n  <a>\n    <b/>\n  </a>\n</iq>") << QString();
    QTest::newRow("sent xml") << int(QXmppLogger::SentMessage) << QStringLiteral("<presence/>")
                              << QStringLiteral("• >>> • <presence/>") << QString();
    // A declaration in front of an element is left out of the rewritten entry.
    QTest::newRow("declaration dropped") << int(QXmppLogger::SentMessage)
                                         << QStringLiteral("<?xml version='1.0'?><a>t</a>")
                                         << QStringLiteral("• >>> • <a>t</a>") << QString();
    // A stream header alone is not rewritten, so its declaration and single quotes stay.
    QTest::newRow("stream header unchanged")
        << int(QXmppLogger::ReceivedMessage) << QStringLiteral("<?xml version='1.0'?><stream:stream to='d'>")
        << QStringLiteral("• <<< • <?xml version='1.0'?><stream:stream to='d'>") << QString();
    // Library text gets only the "• " prefix, with no direction marker.
    QTest::newRow("library text") << int(QXmppLogger::InformationMessage) << QStringLiteral("Connecting to h:1")
                                  << QStringLiteral("• Connecting to h:1") << QString();
    // The SASL payload is replaced by "***"; the row checks only that the original payload text is
    // gone.
    QTest::newRow("sasl auth masked")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AHVzZXIAc2VjcmV0</auth>")
        << QStringLiteral(">***</auth>") << QStringLiteral("AHVzZXIAc2VjcmV0");
    QTest::newRow("sasl response masked")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>Yz1iaXdzLHI9</response>")
        << QStringLiteral("• >>> • <response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">***</response>")
        << QStringLiteral("Yz1iaXdzLHI9");
    // The server's SCRAM challenge carries the salt and nonce, its success the
    // server signature: masked whole, like what the client sends.
    QTest::newRow("sasl challenge masked")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>cj1meWtvK2QybGJiRmdPTlJ2OXFreGRhd0wzcmZjTkhZSlkxWlZ2V1ZzN2oscz1RU1hDUitRNnNlazhiZjkyLGk9NDA5Ng==</challenge>")
        << QStringLiteral("• <<< • <challenge xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">***</challenge>")
        << QStringLiteral("cj1meWtv");
    QTest::newRow("sasl success masked")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>dj1ybUY5cHFWOFM3c3VBb1pXamE0ZEpSa0ZzS1E9</success>")
        << QStringLiteral("• <<< • <success xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">***</success>")
        << QStringLiteral("dj1ybUY5");
    // The body of a cred command is masked; the expected text is the re-indented body line.
    QTest::newRow("cred body masked")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<iq type='get'><rtc xmlns='urn:xmpp:rtc' command='cred'><body>turn:h:1+[u|p]</body></rtc></iq>")
        << QStringLiteral("\n    <body>***</body>\n") << QStringLiteral("turn:");
    // Attribute order and quote style do not matter for recognising a cred command.
    QTest::newRow("cred with attributes reversed")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<iq><rtc command=\"cred\" xmlns=\"urn:xmpp:rtc\"><body>\"turns:h:1[u|p]\"</body></rtc></iq>")
        << QStringLiteral("<body>***</body>") << QStringLiteral("turns:");
    // The command layer takes the command in any case and with white space
    // around it; so does the log.
    QTest::newRow("cred command in capitals")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<iq type='get'><rtc xmlns='urn:xmpp:rtc' command='CRED'><body>turn:h:1+[u|p]</body></rtc></iq>")
        << QStringLiteral("\n    <body>***</body>\n") << QStringLiteral("turn:");
    QTest::newRow("cred command with white space around")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<iq type='get'><rtc xmlns='urn:xmpp:rtc' command=' cred\t'><body>turn:h:1+[u|p]</body></rtc></iq>")
        << QStringLiteral("\n    <body>***</body>\n") << QStringLiteral("turn:");
    // Bodies of other commands are kept, and `absent` set to "***" proves no mask was applied.
    QTest::newRow("other command kept")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<iq><rtc xmlns='urn:xmpp:rtc' command='ping'><body>{}</body></rtc></iq>")
        << QStringLiteral("\n    <body>{}</body>\n") << QStringLiteral("***");
    // The whole re-indented entry is compared, so only the password text may change.
    QTest::newRow("legacy password masked")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<iq type='set'><query xmlns='jabber:iq:auth'><password>pw</password></query></iq>")
        << QStringLiteral("• >>> • <iq type=\"set\">\n  <query xmlns=\"jabber:iq:auth\">\n    <password>***</password>\n"
                          "  </query>\n</iq>")
        << QStringLiteral(">pw<");

    // Secrets however the stanza spells them: the log reads it as the peer does.
    QTest::newRow("password end tag spaced")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<iq type='set'><query xmlns='jabber:iq:auth'><password>secret</password ></query></iq>")
        << QStringLiteral("\n    <password>***</password>\n") << QStringLiteral("secret");
    // A namespace prefix on the password element does not hide it.
    QTest::newRow("password with a prefix")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<iq type='set'><a:query xmlns:a='jabber:iq:auth'><a:password>secret</a:password></a:query></iq>")
        << QStringLiteral("<a:password>***</a:password>") << QStringLiteral("secret");
    // A command spelled with a character reference is read as the parser resolves it.
    QTest::newRow("cred command by a character reference")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<iq type='get'><rtc xmlns='urn:xmpp:rtc' command='&#99;red'><body>turn:h:1+[u|p]</body></rtc></iq>")
        << QStringLiteral("\n    <body>***</body>\n") << QStringLiteral("turn:");
    QTest::newRow("cred command by a hexadecimal reference, prefixed")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<iq><x:rtc xmlns:x='urn:xmpp:rtc' x:command=\"cr&#x65;d\"><x:body>turn:h:1</x:body></x:rtc></iq>")
        << QStringLiteral("<x:body>***</x:body>") << QStringLiteral("turn:");
    // A ">" inside an attribute value does not end the start tag.
    QTest::newRow("cred after an attribute holding >")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<iq><rtc xmlns='urn:xmpp:rtc' id='a>b' command='cred'><body>turn:h:1</body></rtc></iq>")
        << QStringLiteral("<body>***</body>") << QStringLiteral("turn:");
    // A line break before the end tag's ">" still closes the element.
    QTest::newRow("response end tag across lines")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>Yz1iaXdzLHI9</response\n>")
        << QStringLiteral("• >>> • <response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">***</response>")
        << QStringLiteral("Yz1iaXdz");
    // The end tag inside CDATA is text, so the element runs to the real end tag and all of its
    // content is masked.
    QTest::newRow("end tag inside CDATA")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<query xmlns='jabber:iq:auth'><password><![CDATA[x</password>]]>secret</password></query>")
        << QStringLiteral("<password>***</password>") << QStringLiteral("secret");
    // The same holds for an end tag inside a comment.
    QTest::newRow("end tag inside a comment")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<query xmlns='jabber:iq:auth'><password><!-- </password> -->secret</password></query>")
        << QStringLiteral("<password>***</password>") << QStringLiteral("secret");
    // Both the inner element's text and the outer element's own text are masked.
    QTest::newRow("secret element nested in one")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><response>a</response>c2VjcmV0</response>")
        << QStringLiteral("• >>> • <response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">\n  <response>***</response>***</response>")
        << QStringLiteral("c2VjcmV0");
    // An empty password element stays as it is, while the digest after it is masked.
    QTest::newRow("empty secret element, then a secret")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<query xmlns='jabber:iq:auth'><password/><digest>d1g3st</digest ></query>")
        << QStringLiteral("<password/>\n  <digest>***</digest>") << QStringLiteral("d1g3st");
    // Two stanzas in one logged piece are written back one after the other without re-indenting.
    QTest::newRow("two stanzas in one piece")
        << int(QXmppLogger::SentMessage)
        << QStringLiteral("<presence/><iq type='set'><query xmlns='jabber:iq:auth'><password>secret</password\t></query></iq>")
        << QStringLiteral("• >>> • <presence/><iq type=\"set\"><query xmlns=\"jabber:iq:auth\"><password>***</password></query></iq>")
        << QStringLiteral("secret");
    // Once something in the piece is masked the piece is rewritten: the declaration is dropped and
    // attributes use double quotes.
    QTest::newRow("stream header with a secret after it")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' to='d'>"
                          "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>dj1ybUY5</success >")
        << QStringLiteral("• <<< • <stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\" to=\"d\">"
                          "<success xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">***</success>")
        << QStringLiteral("dj1ybUY5");
    // Pieces of the stream that hold no secret stay as they came.
    QTest::newRow("stream header and features unchanged")
        << int(QXmppLogger::ReceivedMessage)
        << QStringLiteral("<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='s1'>"
                          "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN"
                          "</mechanism></mechanisms></stream:features>")
        << QStringLiteral("• <<< • <?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
                          "id='s1'><stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>"
                          "PLAIN</mechanism></mechanisms></stream:features>")
        << QString();
    // A stream's end on its own is logged unchanged.
    QTest::newRow("stream end unchanged") << int(QXmppLogger::SentMessage) << QStringLiteral("</stream:stream>")
                                          << QStringLiteral("• >>> • </stream:stream>") << QString();
}

void TestXmppClient::trafficLog()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    QFETCH(QString, absent);

    // A fresh client for each row, so no secret learned elsewhere affects the masking.
    XmppClient client(QStringList{QStringLiteral("test")});
    LogCapture capture;
    client.onXmppLogMessage(static_cast<QXmppLogger::MessageType>(type), message);
    const QStringList lines = capture.messages(QStringLiteral("xmpp"));
    // One call gives exactly one log line.
    QCOMPARE(lines.size(), 1);
    if (logged.startsWith(QStringLiteral("• ")))
        QCOMPARE(lines.first(), logged);
    else
        QVERIFY2(lines.first().contains(logged), qPrintable(lines.first()));
    if (!absent.isEmpty())
        QVERIFY2(!lines.first().contains(absent), qPrintable(lines.first()));
}

void TestXmppClient::trafficLogMasksSessionSecrets()
{
    XmppClient client(QStringList{QStringLiteral("test")});
    LogCapture capture;
    // The password holds XML special characters, so it can appear escaped in a stanza and raw in
    // library text.
    connectNowhere(client, QStringLiteral("p&ss<word>"));
    // The escaped form inside an element is masked as the parser reads it.
    client.onXmppLogMessage(QXmppLogger::SentMessage, QStringLiteral("<x>p&amp;ss&lt;word&gt;</x>"));
    // Library text is searched for the raw password.
    client.onXmppLogMessage(QXmppLogger::InformationMessage, QStringLiteral("odd p&ss<word> text"));
    // Spelled with character references, as the peer still reads them.
    client.onXmppLogMessage(QXmppLogger::ReceivedMessage,
                            QStringLiteral("<presence from='kestrel-&#48;123456789abcdef0123456789abcdef.acme@d.test'>"
                                           "<status>p&#38;ss&lt;word></status></presence>"));

    const QString all = capture.all();
    // The connect line shows the resource with its token masked.
    QVERIFY(capture.contains(QStringLiteral("Xmpp connect: kestrel-***.acme@d.test")));
    QVERIFY(!all.contains(QStringLiteral("0123456789abcdef0123456789abcdef")));
    QVERIFY(!all.contains(QStringLiteral("p&ss<word>")));
    QVERIFY(!all.contains(QStringLiteral("p&amp;ss&lt;word&gt;")));
    // The token's remainder after the character reference is gone too: the reference is resolved
    // before matching, so the mask covers the whole token.
    QVERIFY2(!all.contains(QStringLiteral("123456789abcdef0123456789abcdef")), qPrintable(all));
    // The password written with a reference for its special character is masked as well.
    QVERIFY2(!all.contains(QStringLiteral("p&#38;ss")), qPrintable(all));
    // In a received stanza the status text is masked.
    QVERIFY(capture.contains(QStringLiteral("<status>***</status>"), QStringLiteral("xmpp")));
    QVERIFY(capture.contains(QStringLiteral("• odd *** text"), QStringLiteral("xmpp")));
}

void TestXmppClient::trafficLogJoinsSplitSecrets_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("halves"); // none of them in the log, but a mask
    QTest::addColumn<QString>("kept");       // in the log as it is

    // The peer reads an element's text whole, whatever markup splits it.
    const QStringList password{QStringLiteral("hun"), QStringLiteral("ter2")};
    // Each row puts markup inside the body text; when the joined text equals the password, every
    // listed half must be gone.
    QTest::newRow("comment between halves")
        << QStringLiteral("<message><body>hun<!-- -->ter2</body></message>") << password << QString();
    QTest::newRow("instruction between halves")
        << QStringLiteral("<message><body>hun<?x y?>ter2</body></message>") << password << QString();
    // The CDATA section splits the password at another place, so the halves checked differ.
    QTest::newRow("CDATA between halves") << QStringLiteral("<message><body>hun<![CDATA[te]]>r2</body></message>")
                                          << QStringList{QStringLiteral("hun"), QStringLiteral("r2<")} << QString();
    QTest::newRow("entity between halves")
        << QStringLiteral("<message><body>hun&#116;er2</body></message>") << password << QString();
    // Comments, an entity and an instruction all in one body.
    QTest::newRow("comments and an entity")
        << QStringLiteral("<message><body>h<!--a-->u<!--b-->n&#x74;<?c?>er2</body></message>")
        << QStringList{QStringLiteral("h<!--a-->u"), QStringLiteral("er2")} << QString();
    QTest::newRow("in the second of two stanzas")
        << QStringLiteral("<presence/><message><body>x hun<!---->ter2 y</body></message>") << password << QString();
    QTest::newRow("beside a child element")
        << QStringLiteral("<message><body><b/>hun<!---->ter2<i/></body></message>") << password << QString();
    // The two halves of the resource's token, joined by a comment, are masked like the token
    // itself.
    QTest::newRow("token split by a comment")
        << QStringLiteral("<message><body>0123456789abcdef<!-- -->0123456789abcdef</body></message>")
        << QStringList{QStringLiteral("0123456789abcdef")} << QString();
    // Not the secret as the peer reads it: shown, its blank kept.
    QTest::newRow("a blank between the halves") << QStringLiteral("<message><body>hun<!----> <!---->ter2</body></message>")
                                                << QStringList() << QStringLiteral("<body>hun<!----> <!---->ter2</body>");
    // Text on either side of a child element is not joined, so nothing is masked.
    QTest::newRow("halves in two elements") << QStringLiteral("<message><body>hun<b/>ter2</body></message>")
                                            << QStringList() << QStringLiteral("<body>hun<b/>ter2</body>");
}

void TestXmppClient::trafficLogJoinsSplitSecrets()
{
    QFETCH(QString, message);
    QFETCH(QStringList, halves);
    QFETCH(QString, kept);

    XmppClient client(QStringList{QStringLiteral("test")});
    // Connecting makes the split password known to the log.
    connectNowhere(client, QStringLiteral("hunter2"));
    // Started after connecting, so the connect line is not among the captured ones.
    LogCapture capture;
    client.onXmppLogMessage(QXmppLogger::ReceivedMessage, message);
    const QStringList lines = capture.messages(QStringLiteral("xmpp"));
    QCOMPARE(lines.size(), 1);
    // A mask appears exactly when the row expects halves to be gone.
    QCOMPARE(lines.first().contains(QLatin1String("***")), !halves.isEmpty());
    for (const QString &half : halves)
        QVERIFY2(!lines.first().contains(half), qPrintable(lines.first()));
    // An empty `kept` is contained in any line, so rows without one pass this check.
    QVERIFY2(lines.first().contains(kept), qPrintable(lines.first()));
}

void TestXmppClient::trafficLogOfLargeStanzas_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("beginning");

    // A message nesting `depth` elements, closed or left open, and how many
    // levels fill a stanza of the largest size a server relays.
    const QString head = QStringLiteral("<message to='v@d'>");
    // Builds the head and `depth` nested <a> elements, either closed with their end tags and
    // </message> or left open.
    const auto nested = [&head](int depth, bool closed) {
        QString text = head + QStringLiteral("<a>").repeated(depth);
        if (closed)
            text += QStringLiteral("</a>").repeated(depth) + QStringLiteral("</message>");
        return text;
    };
    // The size in characters of the largest stanza the test assumes a server relays.
    constexpr int kLargestStanza = 512 * 1024;
    // Each level adds seven characters, "<a>" and "</a>", and </message> ten, so with the
    // 18-character head the depth is (524288 - 18 - 10) / 7 = 74894 and the stanza comes to 524286
    // characters.
    const int deepest = (kLargestStanza - head.size() - 10) / 7;
    // The expected start: two spaces of indentation per level.
    const QString indented = QStringLiteral("<message to=\"v@d\">\n  <a>\n    <a>\n      <a>");

    QTest::newRow("1,000 levels") << nested(1000, true) << indented;
    QTest::newRow("10,000 levels") << nested(10000, true) << indented;
    QTest::newRow("largest stanza, nested") << nested(deepest, true) << indented;
    // With 174762 elements left open the text is not well-formed, so the entry is only the mask
    // and the length.
    QTest::newRow("largest stanza, all open") << nested(kLargestStanza / 3, false) << QString();
    // 65536 sibling elements of eight characters each.
    QTest::newRow("largest stanza, flat")
        << head + QStringLiteral("<b>x</b>").repeated(kLargestStanza / 8) + QStringLiteral("</message>")
        << QStringLiteral("<message to=\"v@d\">\n  <b>x</b>\n  <b>x</b>");
    // The password element sits 2000 levels deep, followed by filler text that brings the stanza
    // near the largest size.
    QTest::newRow("largest stanza, secret deep inside")
        << head + QStringLiteral("<a>").repeated(2000) + QStringLiteral("<password>s3cret</password>")
               + QStringLiteral("x").repeated(kLargestStanza - 20000) + QStringLiteral("</a>").repeated(2000)
               + QStringLiteral("</message>")
        << indented;
}

void TestXmppClient::trafficLogOfLargeStanzas()
{
    QFETCH(QString, message);
    QFETCH(QString, beginning);

    XmppClient client(QStringList{QStringLiteral("test")});
    LogCapture capture;
    client.onXmppLogMessage(QXmppLogger::ReceivedMessage, message);
    const QStringList lines = capture.messages(QStringLiteral("xmpp"));
    QCOMPARE(lines.size(), 1);
    const QString line = lines.first();
    const QString prefix = QStringLiteral("• <<< • ");
    if (beginning.isEmpty()) {
        // An unreadable stanza is logged as "***" with its length.
        QCOMPARE(line, prefix + QStringLiteral("*** (not XML, %1 characters)").arg(message.size()));
        return;
    }
    // The entry's beginning, cut, and the stanza's length.
    QVERIFY2(line.startsWith(prefix + beginning), qPrintable(line.left(300)));
    const QString tail = QStringLiteral("... (%1 characters)").arg(message.size());
    QVERIFY2(line.endsWith(tail), qPrintable(line.right(300)));
    // The rewritten text is cut at exactly kMaxEntryChars before the length is appended.
    QCOMPARE(line.size(), prefix.size() + XmppLogMasker::kMaxEntryChars + tail.size());
    // Indented to a bound, however deep the element.
    QVERIFY2(!line.contains(QLatin1Char('\n') + QString(2 * XmppLogMasker::kMaxIndentLevels + 1, QLatin1Char(' '))),
             qPrintable(line.left(2000)));
    // The secret deep inside the stanza is absent from the entry.
    QVERIFY(!line.contains(QLatin1String("s3cret")));
}

void TestXmppClient::trafficLogMasksWhatDoesNotRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");

    const int in = QXmppLogger::ReceivedMessage;
    const int out = QXmppLogger::SentMessage;
    // None of these rows reads as XML; the whole entry must be masked, with only the direction and
    // length left.
    QTest::newRow("cut inside a password") << out << QStringLiteral("<iq type='set'><query xmlns='jabber:iq:auth'><password>secret");
    QTest::newRow("cut inside a tag") << in << QStringLiteral("<presence/><iq type='get' to='secret");
    QTest::newRow("stanza left open") << in << QStringLiteral("<message><body>secret</body>");
    QTest::newRow("element left open after the stream header")
        << in << QStringLiteral("<stream:stream to='d'><message><body>secret</body>");
    // Two stream headers left open.
    QTest::newRow("two streams left open") << in << QStringLiteral("<stream:stream><stream:stream><a>secret</a>");
    QTest::newRow("end tag mismatched") << out << QStringLiteral("<password>secret</passwd>");
    QTest::newRow("end tag without start") << in << QStringLiteral("</iq><a>secret</a>");
    QTest::newRow("stanza after the stream's end") << in << QStringLiteral("</stream:stream><message>secret</message>");
    QTest::newRow("undeclared entity") << out << QStringLiteral("<password>&secret;</password>");
    // Entities declared in a DTD are not expanded.
    QTest::newRow("entity declared in a DTD")
        << in << QStringLiteral("<!DOCTYPE x [<!ENTITY p 'secret'>]><password>&p;</password>");
    // An unquoted attribute value, a repeated attribute and a control character each make the text
    // not well-formed.
    QTest::newRow("attribute without quotes") << in << QStringLiteral("<iq><rtc command=cred><body>turn:secret</body></rtc></iq>");
    QTest::newRow("attribute twice") << in << QStringLiteral("<rtc command='ping' command='cred'><body>turn:secret</body></rtc>");
    QTest::newRow("control character") << in << QStringLiteral("<a>\x01secret</a>");
    QTest::newRow("comment left open") << in << QStringLiteral("<a/><!-- secret");
    QTest::newRow("declaration left open") << out << QStringLiteral("<?xml version='1.0' <a>secret</a>");
    // A leading space puts the declaration after other content.
    QTest::newRow("declaration not first") << out << QStringLiteral(" <?xml version='1.0'?><a>secret</a>");
    QTest::newRow("plain text") << in << QStringLiteral("secret text");
    // Text at the top level after a stanza.
    QTest::newRow("text after a stanza") << in << QStringLiteral("<a/>secret");
}

void TestXmppClient::trafficLogMasksWhatDoesNotRead()
{
    QFETCH(int, type);
    QFETCH(QString, message);

    XmppClient client(QStringList{QStringLiteral("test")});
    LogCapture capture;
    client.onXmppLogMessage(static_cast<QXmppLogger::MessageType>(type), message);
    const QStringList lines = capture.messages(QStringLiteral("xmpp"));
    QCOMPARE(lines.size(), 1);
    // Rows use only the received and sent types, so these are the only two prefixes.
    const QString prefix = type == QXmppLogger::SentMessage ? QStringLiteral("• >>> • ") : QStringLiteral("• <<< • ");
    // The entry is the mask and the message's length, with nothing of its text.
    QCOMPARE(lines.first(), prefix + QStringLiteral("*** (not XML, %1 characters)").arg(message.size()));
}

void TestXmppClient::trafficLogAtTheEntrysBound_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("entry"); // what the entry shows before "... (N characters)"

    constexpr int kBound = XmppLogMasker::kMaxEntryChars;
    const int text = QXmppLogger::InformationMessage;
    const int in = QXmppLogger::ReceivedMessage;
    // No letters nor digits: a run of them would read as a token.
    const QString dots(kBound, QLatin1Char('.'));
    // 400 dashes carry the message well past the bound.
    const QString tail(400, QLatin1Char('-'));
    // The secret starts 4 characters before the bound; masked it becomes "***", and the cut then
    // keeps kBound - 4 dots, the mask and one dash, kBound characters in all.
    QTest::newRow("secret across the cut")
        << text << dots.left(kBound - 4) + kBoundSecret + tail << dots.left(kBound - 4) + QStringLiteral("***-");
    // Each token masked before the cut makes room behind it: the secret
    // that stood past where the text was first cut shows up before the bound.
    QString tokens;
    // Twelve tokens, each a space, 32 hex digits and a two-digit index, 35 characters each and 420
    // in all.
    for (int i = 0; i < 12; ++i)
        tokens += QStringLiteral(" fedcba9876543210fedcba9876543210%1").arg(i, 2, 10, QLatin1Char('0'));
    // The dots and tokens end 10 characters before the bound.
    const QString head = dots.left(kBound - 10 - tokens.size()) + tokens;
    // Each 34-character token masks to "***", saving 31 characters, 372 over all twelve.
    const QString masked = dots.left(kBound - 10 - tokens.size()) + QStringLiteral(" ***").repeated(12);
    // With the secret's 21 characters the filler is 91 long, so unmasked the secret begins at
    // kBound + 81, past the cut; after masking it begins at kBound - 291 and is masked within the
    // entry.
    const QString filler = dots.left(kBoundSecret.size() + 64 - 4 + 10);
    QTest::newRow("secret across the cut, tokens before it")
        << text << head + filler + kBoundSecret + tail
        << (masked + filler + QStringLiteral("***") + tail).left(kBound);
    // One character outside the basic plane, held as a surrogate pair of two UTF-16 units.
    const QString pair = QStringLiteral("\U0001F600");
    // The pair would straddle the bound, so the entry stops before it at kBound - 1 characters.
    QTest::newRow("pair across the cut") << text << dots.left(kBound - 1) + pair + tail << dots.left(kBound - 1);
    // Here the pair ends exactly at the bound and is kept.
    QTest::newRow("pair before the cut") << text << dots.left(kBound - 2) + pair + tail << dots.left(kBound - 2) + pair;
    // Inside a stanza "<a>" takes three characters, so the pair again straddles the bound.
    QTest::newRow("pair across the cut, in a stanza")
        << in << QStringLiteral("<a>") + dots.left(kBound - 4) + pair + tail + QStringLiteral("</a>")
        << QStringLiteral("<a>") + dots.left(kBound - 4);
}

// An entry is cut at its bound after the masking, never inside a secret
// nor a surrogate pair.
void TestXmppClient::trafficLogAtTheEntrysBound()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, entry);

    XmppClient client(QStringList{QStringLiteral("test")});
    // The secret must be known before the cut is made.
    connectNowhere(client, kBoundSecret);
    LogCapture capture;
    client.onXmppLogMessage(static_cast<QXmppLogger::MessageType>(type), message);
    const QStringList lines = capture.messages(QStringLiteral("xmpp"));
    QCOMPARE(lines.size(), 1);
    // Information text carries only "• ", received traffic "• <<< • ".
    const QString prefix = type == QXmppLogger::ReceivedMessage ? QStringLiteral("• <<< • ") : QStringLiteral("• ");
    QCOMPARE(lines.first(), prefix + entry + QStringLiteral("... (%1 characters)").arg(message.size()));
    // Not even the secret's first four characters survive the cut.
    QVERIFY(!lines.first().contains(kBoundSecret.left(4)));
}

void TestXmppClient::trafficLogLeavesOutWhitespaceBetweenStanzas_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // each read by the session alone
    QTest::newRow("one space") << QList<QByteArray>{" "};
    QTest::newRow("line feeds and tabs") << QList<QByteArray>{"\n", "\r\n\t ", "\n\n"};
    QList<QByteArray> spaces;
    // Two hundred pieces of one, two and three spaces in turn.
    for (int i = 0; i < 200; ++i)
        spaces << QByteArray(1 + i % 3, ' ');
    QTest::newRow("spaces, one read after the other") << spaces;
}

// A server's keep-alive of white space between stanzas is no stanza: the
// traffic log shows none for it.
void TestXmppClient::trafficLogLeavesOutWhitespaceBetweenStanzas()
{
    QFETCH(QList<QByteArray>, pieces);
    QTcpServer server;
    // Listens on a free local port.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Created before connecting, so the incoming connection cannot be missed.
    QSignalSpy accepted(&server, &QTcpServer::newConnection);

    XmppClient client(QStringList{QStringLiteral("test")});
    LogCapture capture;
    XmppConnectionData data;
    data.resource = QStringLiteral("kestrel");
    data.company = QStringLiteral("acme");
    data.domain = QStringLiteral("d.test");
    data.host = QStringLiteral("127.0.0.1");
    data.port = server.serverPort();
    data.password = QStringLiteral("pw");
    // Long delays keep a retry from opening a second connection during the test.
    client.setReconnectionDelays({60000, 60000, 60000, 60000, 60000});
    client.connectToServer(data);
    QVERIFY(accepted.wait(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    QByteArray opened;
    // Reads until the client's stream header has arrived, however the bytes are split.
    QVERIFY(QTest::qWaitFor([&] { return (opened += peer->readAll()).contains("<stream:stream"); }, 10000));

    // What the session reads, watched after its own reader.
    auto *socket = client.client()->findChild<QSslSocket *>();
    QVERIFY(socket);
    QSignalSpy reads(socket, &QIODevice::readyRead);
    const auto serve = [&](const QByteArray &bytes) {
        peer->write(bytes);
        peer->flush();
        // Each piece is served only after the previous one was read, so every piece is a read of
        // its own.
        return reads.wait(10000);
    };
    // The server's stream header opens the incoming stream.
    QVERIFY(serve("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                  "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='d.test' version='1.0'>"));
    for (const QByteArray &piece : qAsConst(pieces))
        QVERIFY(serve(piece));
    // A stanza after the white space shows that logging goes on.
    QVERIFY(serve("<message from='d.test' id='after'/>"));

    QStringList received = capture.messages(QStringLiteral("xmpp")).filter(QStringLiteral("• <<< • "));
    // Exactly two received entries, the stream header and the message, with none for the white
    // space.
    QCOMPARE(received.size(), 2);
    QVERIFY2(received.at(0).contains(QStringLiteral("<stream:stream")), qPrintable(received.at(0)));
    QVERIFY2(received.at(1).contains(QStringLiteral("id=\"after\"")), qPrintable(received.at(1)));
}

void TestXmppClient::reconnectionDelays_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("delay");

    // Stream errors wait a minute, at 0 tries and at 7.
    QTest::newRow("stream error") << int(QXmppClient::XmppStreamError) << 0 << 60000;
    QTest::newRow("stream error after tries") << int(QXmppClient::XmppStreamError) << 7 << 60000;
    // A keep-alive failure retries after one second even after 12 tries.
    QTest::newRow("keep-alive") << int(QXmppClient::KeepAliveError) << 12 << 1000;
    // Socket errors wait 10 seconds for tries 0 to 4, 20 for 5 to 9, 40 for 10 to 14 and 60 from
    // 15 on.
    QTest::newRow("socket, first") << int(QXmppClient::SocketError) << 0 << 10000;
    QTest::newRow("socket, fifth") << int(QXmppClient::SocketError) << 4 << 10000;
    QTest::newRow("socket, sixth") << int(QXmppClient::SocketError) << 5 << 20000;
    QTest::newRow("socket, tenth") << int(QXmppClient::SocketError) << 9 << 20000;
    QTest::newRow("socket, eleventh") << int(QXmppClient::SocketError) << 10 << 40000;
    QTest::newRow("socket, fifteenth") << int(QXmppClient::SocketError) << 14 << 40000;
    QTest::newRow("socket, sixteenth") << int(QXmppClient::SocketError) << 15 << 60000;
    QTest::newRow("socket, many") << int(QXmppClient::SocketError) << 1000 << 60000;
    // Without an error there is no delay, reported as -1.
    QTest::newRow("no error") << int(QXmppClient::NoError) << 0 << -1;
}

void TestXmppClient::reconnectionDelays()
{
    QFETCH(int, error);
    QFETCH(int, tries);
    QFETCH(int, delay);
    // A default-constructed table, so these are its built-in delays.
    QCOMPARE(XmppReconnectionDelays().delayFor(static_cast<QXmppClient::Error>(error), tries), delay);
}

OSPRAY_TEST_GUILESS_MAIN(TestXmppClient)
#include "tst_xmppclient.moc"
