// The helper's command layer: the peer check (ping and pong), the agent's
// version, the gate for strangers, the agent-only commands, actions and stop.
#include "TestMain.h"
#include "WebRtcTestSupport.h"

#include "logging/LogExcerpt.h"
#include "signalling/XmppLogMasker.h"

#include <QXmlStreamWriter>

using namespace webrtctest;

class TestWebRtcCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePluginOfTheBuild(); }

    void pingBody()
    {
        Harness h(1);
        h.helper->sendPing(kAgentJid, 60000);
        QVERIFY(h.waitFor(QStringLiteral("ping")));
        const RtcIq ping = h.lastSent(QStringLiteral("ping"));
        QCOMPARE(ping.type(), QXmppIq::Get);
        QCOMPARE(ping.to(), kAgentJid);
        QCOMPARE(ping.from(), kViewerJid);
        const QJsonObject body = QJsonDocument::fromJson(ping.body().toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("max_proto")).toInt(), 1);
        QCOMPARE(body.value(QStringLiteral("cur_proto")).toInt(), 1);
        QCOMPARE(body.value(QStringLiteral("kvr_protocol_ver")).toString(), QStringLiteral("0.0"));
        QCOMPARE(body.value(QStringLiteral("ver")).toString(), QStringLiteral("10.2.50966.25090"));
        QCOMPARE(body.value(QStringLiteral("orvo_user")).toString(), QStringLiteral("operator"));
        QVERIFY(body.contains(QStringLiteral("host")));
    }

    void agentVersions_data()
    {
        QTest::addColumn<QString>("pong");
        QTest::addColumn<bool>("usr");
        QTest::addColumn<bool>("starDelayed");
        QTest::newRow("6.41.9") << R"({"ver":"6.41.9"})" << true << true;
        QTest::newRow("6.5 is below 6.42") << R"({"ver":"6.5"})" << true << true;
        QTest::newRow("6.42") << R"({"ver":"6.42"})" << true << false;
        QTest::newRow("6.43") << R"({"ver":"6.43"})" << false << false;
        QTest::newRow("6.43.1") << R"({"ver":"6.43.1"})" << false << false;
        QTest::newRow("body not JSON") << "pong!" << true << false;
    }

    void agentVersions()
    {
        QFETCH(QString, pong);
        QFETCH(bool, usr);
        QFETCH(bool, starDelayed);
        Harness h;
        h.passPeerCheck(pong);
        CrossSpy connected(h.helper, &WebRtcHelper::channelConnected);
        h.helper->startChannelConnection();
        QVERIFY(connected.wait());
        QCOMPARE(connected.at(0).at(1).toString(), QStringLiteral("kestrel-0123.company"));
        const QStringList sent = h.commands();
        QCOMPARE(sent.contains(QStringLiteral("usr")), usr);
        if (usr)
            QCOMPARE(h.lastSent(QStringLiteral("usr")).body(), QStringLiteral("operator"));
        QVERIFY(sent.indexOf(QStringLiteral("cred")) < sent.indexOf(QStringLiteral("sett")));
        QVERIFY(sent.indexOf(QStringLiteral("sett")) < sent.indexOf(QStringLiteral("sdp2")));
        QCOMPARE(h.lastSent(QStringLiteral("sett")).body(), QStringLiteral(R"({"webrtc_log_enabled":false,"webrtc_log_level":5})"));

        QElapsedTimer clock;
        clock.start();
        h.helper->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
        QVERIFY(h.waitFor(QStringLiteral("star"), 5000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(h.lastSent(QStringLiteral("star")).body(), QStringLiteral("127.0.0.1:5910"));
        QCOMPARE(h.lastSent(QStringLiteral("star")).to(), kAgentJid);
        if (starDelayed)
            QVERIFY2(elapsed >= 1400, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    }

    void pingAnswers_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("condition");
        QTest::addColumn<XmppPingCheckResult>("result");
        QTest::newRow("busy as result") << "busy" << int(QXmppIq::Result) << -1 << XmppPingCheckResult::BusyError;
        QTest::newRow("busy as error") << "busy" << int(QXmppIq::Error) << -1 << XmppPingCheckResult::BusyError;
        QTest::newRow("autherr as result") << "autherr" << int(QXmppIq::Result) << -1 << XmppPingCheckResult::AuthError;
        QTest::newRow("autherr as error") << "autherr" << int(QXmppIq::Error) << -1 << XmppPingCheckResult::AuthError;
        QTest::newRow("deny as result") << "deny" << int(QXmppIq::Result) << -1 << XmppPingCheckResult::AccessDenied;
        QTest::newRow("deny as error") << "deny" << int(QXmppIq::Error) << -1 << XmppPingCheckResult::AccessDenied;
        QTest::newRow("agent offline") << "" << int(QXmppIq::Error) << int(QXmppStanza::Error::ServiceUnavailable)
                                       << XmppPingCheckResult::XmppServiceUnavailable;
        QTest::newRow("other error") << "" << int(QXmppIq::Error) << int(QXmppStanza::Error::ItemNotFound)
                                     << XmppPingCheckResult::AnyErrorAnswer;
    }

    void pingAnswers()
    {
        QFETCH(QString, reply);
        QFETCH(int, type);
        QFETCH(int, condition);
        QFETCH(XmppPingCheckResult, result);
        Harness h;
        h.helper->sendPing(kAgentJid, 250);
        QVERIFY(h.waitFor(QStringLiteral("ping")));
        // The server stamps addresses in lower case.
        RtcIq answer = command(kAgentJid.toUpper().replace(QStringLiteral("/WINDOWS"), QStringLiteral("/windows")), reply,
                               QString(), QXmppIq::Type(type));
        answer.setId(h.lastSent(QStringLiteral("ping")).id());
        if (condition >= 0)
            answer.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::Condition(condition)));
        CrossSpy errors(h.helper, &WebRtcHelper::pingError);
        CrossSpy timeouts(h.helper, &WebRtcHelper::pingTimeout);
        QVERIFY(h.helper->handleRtcAnswer(answer.id(), answer));
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), kAgentJid.left(kAgentJid.indexOf(QLatin1Char('/'))));
        QCOMPARE(errors.at(0).at(1).value<XmppPingCheckResult>(), result);
        // One check, one result: the time-out stays silent, a second answer is not a ping answer.
        QVERIFY(!timeouts.wait(400));
        QVERIFY(!h.helper->handleRtcAnswer(answer.id(), answer));
    }

    void unansweredPongChangesNothing_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("6.43 would drop usr") << "6.43";
        QTest::newRow("6.41 would delay star") << "6.41";
    }

    // A pong that answers no ping of ours is not the agent's word on its version.
    void unansweredPongChangesNothing()
    {
        QFETCH(QString, version);
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        QTest::ignoreMessage(QtWarningMsg, "Unexpected pong reply from ***.company@example.test/windows");
        CrossSpy ok(h.helper, &WebRtcHelper::pingReplyReceived);
        h.deliver(command(kAgentJid, QStringLiteral("pong"), QStringLiteral(R"({"ver":"%1"})").arg(version), QXmppIq::Result));
        h.helper->startChannelConnection();
        QVERIFY(h.waitFor(QStringLiteral("usr")));
        QElapsedTimer clock;
        clock.start();
        h.helper->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
        QVERIFY(h.waitFor(QStringLiteral("star")));
        QVERIFY2(clock.elapsed() < 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ok.count(), 0);
    }

    void pingTimesOut()
    {
        Harness h;
        CrossSpy timeouts(h.helper, &WebRtcHelper::pingTimeout);
        h.helper->sendPing(kAgentJid, 250);
        QVERIFY(timeouts.wait());
        QCOMPARE(timeouts.at(0).at(0).toString(), kAgentBare);
        QCOMPARE(timeouts.at(0).at(1).value<XmppPingCheckResult>(), XmppPingCheckResult::PingTimeout);
        CrossSpy ok(h.helper, &WebRtcHelper::pingReplyReceived);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unexpected pong reply from ***.company@example.test/windows")));
        h.deliver(command(kAgentJid, QStringLiteral("pong"), QString(), QXmppIq::Result));
        QVERIFY(!ok.wait(300));
    }

    void peerGate_data()
    {
        QTest::addColumn<bool>("withPeer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("cancelError");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("refusalType");
        QTest::newRow("stranger") << true << kStranger << "sdp" << false << "busy" << int(QXmppIq::Error);
        QTest::newRow("stranger knowing the version") << true << kStranger << R"({"kvr_protocol_version":"1.0"})" << false
                                                      << "busy" << int(QXmppIq::Result);
        QTest::newRow("no peer yet") << false << kAgentJid << "sdp" << false << "autherr" << int(QXmppIq::Error);
        QTest::newRow("cancel error") << true << kStranger << "sdp" << true << "" << 0;
    }

    void peerGate()
    {
        QFETCH(bool, withPeer);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(bool, cancelError);
        QFETCH(QString, refusal);
        QFETCH(int, refusalType);
        Harness h(0, false);
        if (withPeer)
            h.helper->setPeer(kAgentJid);
        for (const QString &name : {QStringLiteral("sdp2"), QStringLiteral("star")}) {
            h.sent.clear();
            RtcIq request = command(from, name, body, cancelError ? QXmppIq::Error : QXmppIq::Get);
            if (cancelError)
                request.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::BadRequest));
            h.deliver(request);
            if (refusal.isEmpty()) {
                QTest::qWait(100);
                QVERIFY(h.sent.isEmpty());
                continue;
            }
            QVERIFY(h.waitFor(refusal));
            const RtcIq reply = h.lastSent(refusal);
            QCOMPARE(int(reply.type()), refusalType);
            QCOMPARE(reply.id(), request.id());
            QCOMPARE(reply.to(), from);
            QVERIFY(reply.body().isEmpty());
        }
    }

    void pingFromThePeerIsAnswered()
    {
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        const RtcIq ping = command(kAgentJid, QStringLiteral("ping"));
        h.deliver(ping);
        QVERIFY(h.waitFor(QStringLiteral("pong")));
        const RtcIq pong = h.lastSent(QStringLiteral("pong"));
        QCOMPARE(pong.type(), QXmppIq::Result);
        QCOMPARE(pong.id(), ping.id());
        QCOMPARE(pong.to(), kAgentJid);
        QCOMPARE(pong.from(), kViewerJid);
        QVERIFY(pong.body().isEmpty());
        h.deliver(command(kStranger, QStringLiteral("ping")));
        QVERIFY(h.waitFor(QStringLiteral("ping")));
        QCOMPARE(h.lastSent(QStringLiteral("ping")).type(), QXmppIq::Error);
    }

    void agentOnlyCommands_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("agent") << kAgentJid << true;
        QTest::newRow("agent, upper case") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF.Company@Example.test/windows") << true;
        QTest::newRow("stranger") << kStranger << false;
        QTest::newRow("agent account, other resource") << kAgentBare + QStringLiteral("/other") << false;
    }

    void agentOnlyCommands()
    {
        QFETCH(QString, from);
        QFETCH(bool, accepted);
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        CrossSpy closeAll(h.helper, &WebRtcHelper::closeAll);
        CrossSpy errors(h.helper, &WebRtcHelper::error);
        CrossSpy actions(h.helper, &WebRtcHelper::actionDataReceived);
        const RtcIq action = command(from, QStringLiteral("action"), R"({"action":"curtain_activate","action_result":"ok"})",
                                     QXmppIq::Result);
        for (const RtcIq &iq : {command(from, QStringLiteral("stop")), command(from, QStringLiteral("busy")),
                                command(from, QStringLiteral("skv_socket_error")), action,
                                command(from, QStringLiteral("cred"), QStringLiteral("not json")),
                                command(from, QStringLiteral("test_xmpp"))}) {
            h.deliver(iq);
        }
        // A marker command, so that everything before it has run.
        h.deliver(command(kAgentJid, QStringLiteral("ping")));
        QVERIFY(h.waitFor(QStringLiteral("pong")));
        QCOMPARE(closeAll.count(), accepted ? 1 : 0);
        QCOMPARE(actions.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(errors.count(), 2);
            QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("peer_is_busy"));
            QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("skv_socket_error"));
            QVERIFY(h.commands().contains(QStringLiteral("stop"))); // busy stops the channel
            QVERIFY(h.commands().contains(QStringLiteral("cred"))); // unreadable cred refused
            const QJsonObject data = actions.at(0).at(1).toJsonObject();
            QCOMPARE(data.value(QStringLiteral("action_id")).toString(), action.id());
            QCOMPARE(data.value(QStringLiteral("action_result")).toString(), QStringLiteral("ok"));
        } else {
            QCOMPARE(errors.count(), 0);
            QCOMPARE(h.commands(), QStringList({QStringLiteral("pong")}));
        }
    }

    void credentialsNeverLogged()
    {
        MessageLog log;
        {
            Harness h(0, false);
            h.helper->setPeer(kAgentJid);
            h.helper->setTurnParams(QStringLiteral("turn:turn.example.test:3478[alice|s3cret]"));
            h.helper->startChannelConnection();
            QVERIFY(h.waitFor(QStringLiteral("cred")));
            QVERIFY(h.lastSent(QStringLiteral("cred")).body().contains(QStringLiteral("turn://alice:s3cret@turn.example.test:3478")));
            h.deliver(command(kAgentJid, QStringLiteral("cred"), kForeignCred));
            h.deliver(command(kAgentJid, QStringLiteral("ping")));
            QVERIFY(h.waitFor(QStringLiteral("pong")));
        }
        const QString all = log.lines().join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("cmd:cred")));
        QVERIFY2(!all.contains(QStringLiteral("s3cret")) && !all.contains(QStringLiteral("hunter2")), qPrintable(all));
        // Nor the link token in the agent's address.
        QVERIFY(all.contains(QStringLiteral("***.company@example.test/windows")));
        QVERIFY2(!all.contains(QStringLiteral("0123456789abcdef0123456789abcdef")), qPrintable(all));
    }

    // One rule for the command that carries credentials, in the command
    // layer's dispatch line and in the traffic log: each spelling below is
    // masked in both or shown in both.
    void credentialCommandSpellings_data()
    {
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<bool>("secret");
        QTest::newRow("cred") << "cred" << true;
        QTest::newRow("capitals") << "CRED" << true;
        QTest::newRow("mixed case") << "Cred" << true;
        QTest::newRow("spaces around") << " cred " << true;
        QTest::newRow("tab and line feed around") << "\tcred\n" << true;
        QTest::newRow("longer word") << "credit" << false;
        QTest::newRow("space inside") << "c red" << false;
        QTest::newRow("other command") << "test_xmpp" << false;
    }

    void credentialCommandSpellings()
    {
        QFETCH(QString, spelled);
        QFETCH(bool, secret);
        const RtcIq iq = command(kAgentJid, spelled, kForeignCred);

        MessageLog log;
        {
            Harness h(0, false);
            h.helper->setPeer(kAgentJid);
            h.deliver(iq);
            h.deliver(command(kAgentJid, QStringLiteral("ping")));
            QVERIFY(h.waitFor(QStringLiteral("pong")));
        }
        QString dispatched;
        for (const QString &line : log.lines()) {
            if (line.startsWith(QLatin1String("cmd:") + logging::LogExcerpt::of(spelled))) {
                dispatched = line;
                break;
            }
        }
        QVERIFY2(!dispatched.isEmpty(), qPrintable(log.all()));
        QCOMPARE(dispatched.contains(QLatin1String("hunter2")), !secret);
        if (secret)
            QVERIFY2(dispatched.endsWith(QLatin1String(" body:***")), qPrintable(dispatched));

        // The same stanza as the peer wrote it, in the traffic log.
        QString xml;
        QXmlStreamWriter writer(&xml);
        iq.toXml(&writer);
        const QString logged = XmppLogMasker().stanzas(xml);
        QVERIFY2(logged.contains(QLatin1String("<rtc ")), qPrintable(logged));
        QVERIFY2(logged.contains(QLatin1String("hunter2")) == !secret, qPrintable(logged));
        if (secret)
            QVERIFY2(logged.contains(QLatin1String("<body>***</body>")), qPrintable(logged));
    }

    // What a peer sends comes back in one log line each, bounded: a command,
    // an address or a body of hundreds of kilobytes shows its beginning and
    // its length, a line break in it shows escaped.
    void logLinesOfLargeInput_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("answersOurPing");
        QTest::addColumn<QStringList>("lines"); // each one line of the log, whole
        const int large = 500 * 1024;
        const QString tail = QStringLiteral("... (%1 characters)").arg(large);
        const QString bigName(large, QLatin1Char('c'));
        // No letters nor digits in what is masked for tokens: it shows as sent.
        const QString bigBody(large, QLatin1Char('.'));
        const QString agent = QStringLiteral("***.company@example.test/windows");
        QTest::newRow("unknown command") << kAgentJid << bigName << QStringLiteral("{}") << false
                                         << QStringList{QStringLiteral("cmd:%1%2 m_peer_jid:%3 type:Get body:{}")
                                                            .arg(bigName.left(200), tail, agent),
                                                        QStringLiteral("Unknwown commad:") + bigName.left(200) + tail};
        QTest::newRow("body") << kAgentJid << QStringLiteral("test_xmpp") << bigBody << false
                              << QStringList{QStringLiteral("cmd:test_xmpp m_peer_jid:%1 type:Get body:%2%3")
                                                 .arg(agent, bigBody.left(200), tail)};
        const QString stranger = QStringLiteral("s.").repeated(50 * 1024) + QStringLiteral("@example.test/x");
        QTest::newRow("stranger's address") << stranger << QStringLiteral("stop") << QString() << false
                                            << QStringList{QStringLiteral("Ignoring the command stop from a stranger: %1... (%2 characters)")
                                                               .arg(stranger.left(200))
                                                               .arg(stranger.size())};
        QTest::newRow("line break in a command")
            << kAgentJid << QStringLiteral("x\n2024-01-01 forged line") << QString() << false
            << QStringList{QStringLiteral("Unknwown commad:x\\n2024-01-01 forged line")};
        QTest::newRow("error answer to our ping")
            << kAgentJid << bigName << bigBody << true
            << QStringList{QStringLiteral("Unknown Xmpp error answer. Command  '%1%2 condition: %3")
                               .arg(bigName.left(200), tail)
                               .arg(int(QXmppStanza::Error::ItemNotFound)),
                           QStringLiteral("body: %1%2 ").arg(bigBody.left(200), tail)};
    }

    void logLinesOfLargeInput()
    {
        QFETCH(QString, from);
        QFETCH(QString, name);
        QFETCH(QString, body);
        QFETCH(bool, answersOurPing);
        QFETCH(QStringList, lines);
        MessageLog log;
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        if (answersOurPing) {
            h.helper->sendPing(kAgentJid, 60000);
            QVERIFY(h.waitFor(QStringLiteral("ping")));
            RtcIq answer = command(from, name, body, QXmppIq::Error);
            answer.setId(h.lastSent(QStringLiteral("ping")).id());
            answer.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::ItemNotFound));
            QVERIFY(h.helper->handleRtcAnswer(answer.id(), answer));
        } else {
            h.deliver(command(from, name, body));
        }
        for (const QString &line : lines)
            QTRY_VERIFY2_WITH_TIMEOUT(log.lines().contains(line), qPrintable(log.all().left(4000)), 5000);
        for (const QString &line : log.lines())
            QVERIFY2(line.size() < 1024, qPrintable(line.left(300)));
    }

    void actionData()
    {
        Harness h(0, false);
        h.helper->sendActionData(kAgentJid, QJsonObject{{QStringLiteral("action"), QStringLiteral("curtain_activate")},
                                                        {QStringLiteral("orvo_user"), QStringLiteral("operator")}});
        QVERIFY(h.waitFor(QStringLiteral("action")));
        const RtcIq request = h.lastSent(QStringLiteral("action"));
        QCOMPARE(request.type(), QXmppIq::Get);
        QVERIFY(!request.id().isEmpty());
        h.sent.clear();
        h.helper->sendActionData(kAgentJid, QJsonObject{{QStringLiteral("action_result"), QStringLiteral("ok")},
                                                        {QStringLiteral("action_id"), QStringLiteral("abc")}});
        QVERIFY(h.waitFor(QStringLiteral("action")));
        QCOMPARE(h.lastSent(QStringLiteral("action")).type(), QXmppIq::Result);
        QCOMPARE(h.lastSent(QStringLiteral("action")).id(), QStringLiteral("abc"));
    }

    void stopGoesOnlyToAPeer()
    {
        Harness h(0, false);
        h.helper->stopChannelConnection(kAgentJid);
        h.helper->setPeer(kAgentJid);
        h.helper->stopChannelConnection(kAgentBare.toUpper() + QStringLiteral("/windows"));
        QVERIFY(h.waitFor(QStringLiteral("stop")));
        QCOMPARE(h.commands(), QStringList({QStringLiteral("stop")}));
        QCOMPARE(h.lastSent(QStringLiteral("stop")).to(), kAgentJid);
        QVERIFY(h.lastSent(QStringLiteral("stop")).body().isEmpty());
    }

    void unknownSdpTypeSendsNothing()
    {
        Harness h(0, false);
        QTest::ignoreMessage(QtDebugMsg, "Unknown offer type: pranswer");
        QMetaObject::invokeMethod(h.helper, "on_WebrtcPlugin_sdpReady", Qt::BlockingQueuedConnection, Q_ARG(QString, kAgentJid),
                                  Q_ARG(QString, QStringLiteral("pranswer")), Q_ARG(QString, QStringLiteral("v=0")));
        QTest::qWait(50);
        QVERIFY(h.sent.isEmpty());
    }

    void refusedAnswerClosesThePeer()
    {
        qputenv("OSPRAY_LOOPBACK_FAIL_ANSWER", "1");
        Harness h;
        h.helper->setPeer(kAgentJid);
        CrossSpy closed(h.helper, &WebRtcHelper::channelClosed);
        h.helper->startChannelConnection();
        QVERIFY(closed.wait());
        qunsetenv("OSPRAY_LOOPBACK_FAIL_ANSWER");
        QCOMPARE(closed.at(0).at(0).toString(), kAgentJid);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestWebRtcCommands)
#include "tst_webrtccommands.moc"
