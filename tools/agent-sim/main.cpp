// agent-sim: a device agent for tests (see AgentSim.h). The password comes
// from the environment variable OSPRAY_AGENT_PASSWORD, never the command line.
#include "AgentSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// Parses the options into AgentSim::Options, refuses an incomplete set, then runs the agent until
// stdin says quit or closes.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Device agent simulator for the viewer's tests"));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("XMPP server address"), QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("XMPP server port"), QStringLiteral("port"), QStringLiteral("5222"));
    const QCommandLineOption domain(QStringLiteral("domain"), QStringLiteral("XMPP domain"), QStringLiteral("domain"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("account (token.company)"), QStringLiteral("user"));
    const QCommandLineOption resource(QStringLiteral("resource"), QStringLiteral("resource"), QStringLiteral("resource"), QStringLiteral("windows"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("CA certificate (PEM) to trust"), QStringLiteral("file"));
    const QCommandLineOption plain(QStringLiteral("plain"), QStringLiteral("sign in without TLS"));
    const QCommandLineOption version(QStringLiteral("pong-version"), QStringLiteral("agent version in the pong"), QStringLiteral("ver"), QStringLiteral("6.43"));
    const QCommandLineOption answer(QStringLiteral("answer"), QStringLiteral("answer to the ping: pong, busy, autherr, deny, error, silence"),
                                    QStringLiteral("kind"), QStringLiteral("pong"));
    const QCommandLineOption asError(QStringLiteral("as-error"), QStringLiteral("send busy/autherr/deny as an error IQ"));
    const QCommandLineOption condition(QStringLiteral("condition"), QStringLiteral("condition of the error answer"),
                                       QStringLiteral("name"), QStringLiteral("item-not-found"));
    const QCommandLineOption rfbPort(QStringLiteral("rfb-port"), QStringLiteral("port that 127.0.0.1:5910 is mapped to"),
                                     QStringLiteral("port"), QStringLiteral("5910"));
    const QCommandLineOption protocol(QStringLiteral("protocol"), QStringLiteral("data-channel protocol 0 or 1"), QStringLiteral("n"),
                                      QStringLiteral("0"));
    const QCommandLineOption actionResult(QStringLiteral("action-result"),
                                          QStringLiteral("\"action_result\" of the answer to an action (\"-\": none)"),
                                          QStringLiteral("text"), QStringLiteral("ok"));
    const QCommandLineOption printChannel(QStringLiteral("print-channel"),
                                          QStringLiteral("print a line for every data-channel message from the viewer"));
    parser.addOptions({host, port, domain, user, resource, ca, plain, version, answer, asError, condition, rfbPort, protocol,
                       actionResult, printChannel});
    // process prints help and exits for --help, and exits with an error message on an unknown
    // option.
    parser.process(app);

    AgentSim::Options options;
    options.host = parser.value(host);
    // toUInt gives 0 for text that is not a number, and the cast keeps only the low 16 bits, so
    // 70000 becomes 4464.
    options.port = quint16(parser.value(port).toUInt());
    options.domain = parser.value(domain);
    options.user = parser.value(user);
    options.resource = parser.value(resource);
    // Read from the environment so the password never shows on a command line; unset gives an
    // empty password.
    options.password = qEnvironmentVariable("OSPRAY_AGENT_PASSWORD");
    options.caFile = parser.value(ca);
    // TLS is on unless --plain is given, and when on it is required rather than optional.
    options.tls = !parser.isSet(plain);
    options.pongVersion = parser.value(version);
    options.answer = parser.value(answer);
    options.answerAsError = parser.isSet(asError);
    options.errorCondition = parser.value(condition);
    options.rfbPort = quint16(parser.value(rfbPort).toUInt());
    // toInt gives 0 for a non-number, so a bad --protocol means protocol 0; numbers out of range
    // are caught below.
    options.protocol = parser.value(protocol).toInt();
    options.actionResult = parser.value(actionResult);
    options.printChannel = parser.isSet(printChannel);
    // Domain and user have no defaults and must be given; showHelp prints the help and exits with
    // code 2 without returning.
    if (options.domain.isEmpty() || options.user.isEmpty() || options.protocol < 0 || options.protocol > 1) {
        parser.showHelp(2);
    }

    // The agent lives on main's stack, so its destructor shuts the engine down once exec returns.
    AgentSim agent(options);
    agent.start();
    return app.exec();
}
