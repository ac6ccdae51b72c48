// The window's plain logic: the connection-state table, the placement on the
// first picture, and the session texts.
#include "TestMain.h"

#include "ui/window/ConnectionStateTable.h"
#include "ui/window/SessionInformation.h"
#include "ui/window/WindowPlacement.h"

#include <QRegularExpression>

using SkvViewer::ConnectionState;
using Table = ConnectionStateTable;

// Reaction and Alignment must be registered as metatypes so QTest::addColumn and QFETCH can store
// them in data rows and read them back.
Q_DECLARE_METATYPE(ConnectionStateTable::Reaction)
Q_DECLARE_METATYPE(WindowPlacement::Alignment)

class TestWindowLogic : public QObject
{
    Q_OBJECT
private slots:
    // Each slot ending in _data fills a table of rows, and QTest runs the slot of the same name
    // once per row.
    void stateRows_data();
    void stateRows();
    void checkingFollowsPolicy_data();
    void checkingFollowsPolicy();
    void unknownStates();
    void statusLabel();
    void connectionTypeText();
    void authOutcome();

    void placement_data();
    void placement();
    void position_data();
    void position();
    void fitSizeKeepingAspect_data();
    void fitSizeKeepingAspect();

    void durationText_data();
    void durationText();
    void timeZoneText_data();
    void timeZoneText();
    void sessionInformation();
};

// There is one row per known state, 0 to 13. A status of 0, 1 or 2 is Disconnected, Connecting or
// Connected (as statusLabel checks), and a type of 3 or 4 is P2P or Relay. -1 marks rows that set
// neither. A delay of -1 means the reaction schedules no reconnection.
void TestWindowLogic::stateRows_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("type");
    QTest::addColumn<ConnectionStateTable::Reaction>("reaction");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("event");

    QTest::newRow("Idle") << 0 << "Idle" << "" << 0 << 0 << Table::SendEvent << -1 << "Initializing";
    // The two reconnecting reactions differ only in their wait: ReconnectSoon waits 100 ms (Error,
    // Error_UnexpectedResponse) and ReconnectLater waits 5000 ms (Error_Skv, Error_Busy,
    // Error_XmppAgentServiceUnavailable).
    QTest::newRow("Error") << 1 << "Error" << "Connection error" << 0 << 0 << Table::ReconnectSoon << 100 << "";
    QTest::newRow("Error_Skv") << 2 << "Error_Skv" << "Skv connection error" << 0 << 0 << Table::ReconnectLater << 5000 << "";
    QTest::newRow("Error_Busy") << 3 << "Error_Busy" << "Target busy" << 0 << 0 << Table::ReconnectLater << 5000 << "";
    QTest::newRow("Error_Auth") << 4 << "Error_Auth" << "Authentication failed" << 0 << 0 << Table::WaitForOperator << -1 << "";
    QTest::newRow("Error_XmppAgentServiceUnavailable")
        << 5 << "Error_XmppAgentServiceUnavailable" << "Agent not connected to Xmpp" << 0 << 0 << Table::ReconnectLater << 5000 << "";
    QTest::newRow("Error_UnexpectedResponse")
        << 6 << "Error_UnexpectedResponse" << "Unexpected server error message" << 0 << 0 << Table::ReconnectSoon << 100 << "";
    QTest::newRow("Connecting") << 7 << "Connecting" << "Connecting to device..." << 1 << 0 << Table::SendEvent << -1 << "Connecting";
    QTest::newRow("Connected_P2P")
        << 8 << "Connected_P2P" << "Connected in Peer-to-Peer mode" << 2 << 3 << Table::SendEvent << -1 << "ConnectedPeer";
    QTest::newRow("Connected_Relay")
        << 9 << "Connected_Relay" << "Connected in Relay mode" << 2 << 4 << Table::SendEvent << -1 << "ConnectedRelay";
    QTest::newRow("Response_Error") << 10 << "Response_Error" << "" << -1 << -1 << Table::NoReaction << -1 << "";
    QTest::newRow("UserState") << 11 << "UserState" << "" << -1 << -1 << Table::NoReaction << -1 << "";
    QTest::newRow("Error_Deny") << 12 << "Error_Deny" << "Access deny" << 0 << 0 << Table::NoReaction << -1 << "";
    QTest::newRow("Checking") << 13 << "Checking" << "Checking device connection..." << -1 << -1 << Table::NoReaction << -1 << "";
}

void TestWindowLogic::stateRows()
{
    QFETCH(int, state);
    const auto s = ConnectionState(state);
    // Policy 0 stands for no START received yet. Only the Checking text depends on the policy, and
    // for policy 0 it keeps the default text given in the table.
    const Table::Row row = Table::row(s, 0);
    QVERIFY(row.known);
    QTEST(Table::stateName(s), "name");
    QTEST(row.text, "text");
    QTEST(row.status, "status");
    QTEST(row.type, "type");
    QTEST(row.reaction, "reaction");
    // The delay is looked up from the reaction alone, not from the state, so states sharing a
    // reaction share its delay.
    QTEST(Table::reconnectDelayMs(row.reaction), "delay");
    QTEST(Table::eventName(s), "event");
    // Each flag belongs to exactly one case. Only Response_Error is ignored, only UserState keeps
    // the last state, and only the two Connected states count as connected.
    QCOMPARE(row.ignored, state == 10);
    QCOMPARE(row.keepsLastState, state == 11);
    QCOMPARE(row.connected, state == 8 || state == 9);
}

void TestWindowLogic::checkingFollowsPolicy_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QString>("text");
    // Policies 2 and 3 turn the Checking text into the approval wait. Policies 0, 1 and 4 keep the
    // default text.
    QTest::newRow("no START yet") << 0 << "Checking device connection...";
    QTest::newRow("policy 1") << 1 << "Checking device connection...";
    QTest::newRow("policy 2") << 2 << "Waiting for approval...";
    QTest::newRow("policy 3") << 3 << "Waiting for approval...";
    QTest::newRow("policy 4") << 4 << "Checking device connection...";
}

void TestWindowLogic::checkingFollowsPolicy()
{
    QFETCH(int, policy);
    QTEST(Table::row(ConnectionState::Checking, policy).text, "text");
}

void TestWindowLogic::unknownStates()
{
    // -1 lies just below the first state, 14 just past the last (Checking, 13), and 200 lies far
    // out. For each of them the row is unknown and both names are empty.
    for (int value : {-1, 14, 200}) {
        QVERIFY(!Table::row(ConnectionState(value), 0).known);
        QCOMPARE(Table::stateName(ConnectionState(value)), QString());
        QCOMPARE(Table::eventName(ConnectionState(value)), QString());
    }
}

void TestWindowLogic::statusLabel()
{
    QCOMPARE(Table::statusText(0), QStringLiteral("Disconnected"));
    QCOMPARE(Table::statusText(1), QStringLiteral("Connecting"));
    QCOMPARE(Table::statusText(2), QStringLiteral("Connected"));
    // Any code outside 1 and 2 reads as Disconnected; 7 is one example.
    QCOMPARE(Table::statusText(7), QStringLiteral("Disconnected"));
    QVERIFY(Table::statusStyle(1).contains(QLatin1String("rgb(255, 99, 0)")));
    QVERIFY(Table::statusStyle(2).contains(QLatin1String("rgb(33, 132, 0)")));
    QVERIFY(Table::statusStyle(0).contains(QLatin1String("rgb(255, 33, 33)")));
    // A negative code falls back to the style of code 0.
    QCOMPARE(Table::statusStyle(-5), Table::statusStyle(0));
}

void TestWindowLogic::connectionTypeText()
{
    // Types 1, 3 and 4 always get their own names. Any other type returns the second argument
    // unchanged, whether it is empty, plain text or markup.
    QCOMPARE(Table::connectionTypeText(1, QString()), QStringLiteral("TCP"));
    QCOMPARE(Table::connectionTypeText(3, QString()), QStringLiteral("P2P"));
    QCOMPARE(Table::connectionTypeText(4, QString()), QStringLiteral("Relay"));
    QCOMPARE(Table::connectionTypeText(0, QStringLiteral("None")), QStringLiteral("None"));
    QCOMPARE(Table::connectionTypeText(0, QString()), QString());
    QCOMPARE(Table::connectionTypeText(2, QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));
}

void TestWindowLogic::authOutcome()
{
    QCOMPARE(QByteArray(Table::authOutcome(ConnectionState::Connected_P2P)), QByteArray("KVR_AUTH_SUCCEEDED"));
    QCOMPARE(QByteArray(Table::authOutcome(ConnectionState::Connected_Relay)), QByteArray("KVR_AUTH_SUCCEEDED"));
    QCOMPARE(QByteArray(Table::authOutcome(ConnectionState::Error_Auth)), QByteArray("KVR_AUTH_FAILED"));
    QCOMPARE(QByteArray(Table::authOutcome(ConnectionState::Error_Deny)), QByteArray("KVR_AUTH_FAILED"));
    // Every state other than the two Connected states, Error_Auth and Error_Deny gets a null
    // pointer, including the out-of-range 14.
    for (int state : {0, 1, 2, 3, 5, 6, 7, 10, 11, 13, 14})
        QVERIFY(!Table::authOutcome(ConnectionState(state)));
}

// A frame 2 pixels wider and 31 taller than the client area, and a status
// bar of 21: the remote picture gets the area less (2, 52).
void TestWindowLogic::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QSize>("remote");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<int>("fit");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("position");

    const QRect hd(0, 0, 1920, 1040);
    // The 1280x720 remote gives a client area of 1280x741 (status bar included) and a frame of
    // 1282x772. That frame is centred at x = (1920-1282)/2 = 319 and y = (1040-772)/2 = 134.
    QTest::newRow("fits, centred") << hd << false << QSize(1280, 720) << true << 2 << true << QSize(1280, 741) << QPoint(319, 134);
    QTest::newRow("screen at negative offsets")
        << QRect(-1920, -200, 1920, 1080) << false << QSize(800, 600) << true << 2 << true << QSize(800, 621) << QPoint(-1361, 14);
    QTest::newRow("screen at large offsets")
        << QRect(5120, 1440, 2560, 1400) << false << QSize(1024, 768) << true << 2 << true << QSize(1024, 789) << QPoint(5887, 1730);
    QTest::newRow("exactly the area") << hd << false << QSize(1918, 988) << true << 2 << true << QSize(1918, 1009) << QPoint(0, 0);
    // The area is 1918x988. Scaling 1000x2000 down to the height of 988 gives 494x988. The frame
    // of 496x1040 is set at the top and centred across: x = (1920-496)/2 = 712.
    QTest::newRow("too tall: top, centred across")
        << hd << false << QSize(1000, 2000) << true << 3 << true << QSize(494, 1009) << QPoint(712, 0);
    // Scaling to the width of 1918 gives a height of 1000*1918/4000 = 479.5, which becomes 479.
    // The frame is 1920x531, so y = (1040-531)/2 = 254.
    QTest::newRow("too wide: left, centred down")
        << hd << false << QSize(4000, 1000) << true << 3 << true << QSize(1918, 500) << QPoint(0, 254);
    // A single pixel over the area is enough to switch to fit type 3. The height then becomes
    // 100*1918/1919 = 99.9, which truncates to 99.
    QTest::newRow("one pixel too wide") << hd << false << QSize(1919, 100) << true << 3 << true << QSize(1918, 120) << QPoint(0, 444);
    // A maximised or full-screen window picks a fit type but is never resized, so the client and
    // position columns stay empty.
    QTest::newRow("maximised, larger") << hd << true << QSize(2560, 1440) << true << 3 << false << QSize() << QPoint();
    QTest::newRow("maximised, smaller") << hd << true << QSize(800, 600) << true << 2 << false << QSize() << QPoint();
    // A remote size with no width or no height leaves the plan unapplied.
    QTest::newRow("no width") << hd << false << QSize(0, 600) << false << 2 << false << QSize() << QPoint();
    QTest::newRow("no height") << hd << false << QSize(800, 0) << false << 2 << false << QSize() << QPoint();
    // The area of 10x10 less the margin of (2,52) would be 8x-42. It is clamped to at least 1 each
    // way, so the picture shrinks to 1x1. The 3x53 frame then overhangs the area and is pinned to
    // the top.
    QTest::newRow("area smaller than the frame")
        << QRect(0, 0, 10, 10) << false << QSize(800, 600) << true << 3 << true << QSize(1, 22) << QPoint(3, 0);
}

void TestWindowLogic::placement()
{
    QFETCH(QRect, available);
    QFETCH(bool, maximized);
    QFETCH(QSize, remote);
    WindowPlacement::Window window;
    // A frame 2 wider and 31 taller than the client area, plus the 21-pixel status bar, gives the
    // margin of (2,52) checked below.
    window.geometry = QSize(1024, 839);
    window.frame = QSize(1026, 870);
    window.statusBarHeight = 21;
    window.maximizedOrFullScreen = maximized;

    const WindowPlacement::Area area = WindowPlacement::availableArea(available, window);
    QCOMPARE(area.margin, QSize(2, 52));
    QVERIFY(area.size.width() >= 1 && area.size.height() >= 1);
    const WindowPlacement::Plan plan = WindowPlacement::plan(remote, area, window);
    QTEST(plan.apply, "apply");
    // Rows whose plan is not applied carry no meaningful fit or resize values, so checking stops
    // here.
    if (!plan.apply)
        return;
    QTEST(plan.fitType, "fit");
    QTEST(plan.resize, "resize");
    if (!plan.resize)
        return;
    QTEST(plan.clientSize, "client");
    // The window resized to the plan, its frame as planned.
    const QSize frame = plan.clientSize + (window.frame - window.geometry);
    const QPoint position = WindowPlacement::position(available, frame, plan.alignment);
    QTEST(position, "position");
    const QRect placed(position, frame);
    // Containment holds only when the frame fits the area. The row with a frame larger than the
    // area is exempt.
    if (frame.width() <= available.width() && frame.height() <= available.height())
        QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

// The frame as the window really has it after resizing: larger than
// planned (a minimum size, a window manager), it still stays inside.
void TestWindowLogic::position_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<WindowPlacement::Alignment>("alignment");
    QTest::addColumn<QPoint>("position");

    const QRect hd(0, 0, 1920, 1040);
    // The frame is centred both ways: (1920-1000)/2 = 460 and (1040-500)/2 = 270.
    QTest::newRow("centred") << hd << QSize(1000, 500) << WindowPlacement::Centred << QPoint(460, 270);
    QTest::newRow("top, wider than planned") << hd << QSize(902, 1040) << WindowPlacement::Top << QPoint(509, 0);
    QTest::newRow("left, taller than planned") << hd << QSize(1920, 600) << WindowPlacement::Left << QPoint(0, 220);
    // A frame taller than the area does not go above the area's top edge; it keeps the centred x
    // and takes y = 0.
    QTest::newRow("taller than the area") << hd << QSize(1000, 1200) << WindowPlacement::Centred << QPoint(460, 0);
    // A frame larger than the area both ways is pinned to the area's top-left corner.
    QTest::newRow("larger than the area") << QRect(-1920, 0, 1920, 1040) << QSize(2000, 1100) << WindowPlacement::Centred
                                          << QPoint(-1920, 0);
    // The odd remainders halve to 240.5 and 212.5. Both are truncated from the area's edge, giving
    // -1281+240 and -1025+212.
    QTest::newRow("negative offsets, odd size") << QRect(-1281, -1025, 1281, 1025) << QSize(800, 600) << WindowPlacement::Centred
                                                << QPoint(-1041, -813);
}

void TestWindowLogic::position()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(WindowPlacement::Alignment, alignment);
    QTEST(WindowPlacement::position(available, frame, alignment), "position");
}

void TestWindowLogic::fitSizeKeepingAspect_data()
{
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("result");
    // The fit enlarges as well as shrinks, so 1280x720 grows to fill 1920x1080.
    QTest::newRow("same aspect") << QSize(1920, 1080) << QSize(1280, 720) << QSize(1920, 1080);
    QTest::newRow("taller target") << QSize(1000, 500) << QSize(100, 200) << QSize(250, 500);
    QTest::newRow("wider target") << QSize(1000, 500) << QSize(400, 100) << QSize(1000, 250);
    // A zero side in the target or in the bound never yields a zero side. Each dimension is held
    // at 1 or more.
    QTest::newRow("zero target height") << QSize(1000, 500) << QSize(100, 0) << QSize(1000, 1);
    QTest::newRow("zero target width") << QSize(1000, 500) << QSize(0, 100) << QSize(1, 500);
    QTest::newRow("zero bound") << QSize(0, 0) << QSize(800, 600) << QSize(1, 1);
    QTest::newRow("negative bound") << QSize(-5, 300) << QSize(800, 600) << QSize(1, 1);
}

void TestWindowLogic::fitSizeKeepingAspect()
{
    QFETCH(QSize, bound);
    QFETCH(QSize, target);
    QTEST(WindowPlacement::fitSizeKeepingAspect(bound, target), "result");
}

void TestWindowLogic::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    // Milliseconds are dropped rather than rounded. A day prefix appears only from 86400000 ms on:
    // 90061000 ms is 1 day plus 3661 s, which reads 1.01:01:01.
    QTest::newRow("a second short of a day") << qint64(86399999) << "23:59:59";
    QTest::newRow("one day") << qint64(86400000) << "1.00:00:00";
    QTest::newRow("a day and a bit") << qint64(90061000) << "1.01:01:01";
    QTest::newRow("twelve days") << qint64(12) * 86400000 + 3723000 << "12.01:02:03";
    // A negative duration reads as zero.
    QTest::newRow("negative") << qint64(-5000) << "00:00:00";
}

void TestWindowLogic::durationText()
{
    QFETCH(qint64, ms);
    QTEST(SessionInformation::durationText(ms), "text");
}

void TestWindowLogic::timeZoneText_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    // The offset in seconds becomes whole hours truncated toward zero, e.g. 19800 s = 5.5 h gives
    // +5. A positive offset keeps its plus even at 0 hours (+0), while -1800 gives 0, not -0.
    QTest::newRow("UTC") << 0 << "0";
    QTest::newRow("+5:30") << 19800 << "+5";
    QTest::newRow("-3:30") << -12600 << "-3";
    QTest::newRow("+0:30") << 1800 << "+0";
    QTest::newRow("-0:30") << -1800 << "0";
    QTest::newRow("+14") << 50400 << "+14";
    QTest::newRow("-12") << -43200 << "-12";
}

void TestWindowLogic::timeZoneText()
{
    QFETCH(int, offset);
    QTEST(SessionInformation::timeZoneText(offset), "text");
}

void TestWindowLogic::sessionInformation()
{
    const QString id = SessionInformation::makeSessionId();
    // The id must be exactly 32 upper-case hexadecimal digits, and two successive calls must
    // differ.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch());
    QVERIFY(id != SessionInformation::makeSessionId());

    SessionInformation info;
    info.sessionId = id;
    info.agentId = QStringLiteral("agent");
    info.subdomain = QStringLiteral("acme");
    // The date is given a +5:30 offset. The time zone field in the event follows this QDateTime's
    // offset, not the machine's.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::OffsetFromUTC, 19800);
    const QJsonObject event = info.build(QStringLiteral("Connecting"), 0, now);
    const QJsonObject expected{
        {"sessionId", id},
        {"eventDate", "2026-03-04T05:06:07.089"},
        {"timeZone", "+5"},
        {"subdomain", "acme"},
        {"viewerVersion", "10.2.50966.25090"},
        {"agentId", "agent"},
        {"eventType", "SessionInformation"},
        {"eventName", "Connecting"},
    };
    // The comparison is exact, so with 0 as the second argument the event has no eventData key at
    // all. The date is written in local time with milliseconds and no offset.
    QCOMPARE(event, expected);
    const QJsonObject end = info.build(QStringLiteral("SessionEnd"), 3725, now);
    // A non-zero second argument appears as eventData, written as a string.
    QCOMPARE(end.value(QStringLiteral("eventData")), QJsonValue(QStringLiteral("3725")));
}

OSPRAY_TEST_GUILESS_MAIN(TestWindowLogic)
#include "tst_windowlogic.moc"
