// The application object against the controller command table: every
// command from the controller has its handler, and names that have none are
// logged (once) and ignored.
#include "LogCapture.h"
#include "TestMain.h"

#include "app/MainApplication.h"
#include "app/ipc/IpcCommandTable.h"

using remote::ipc::IpcCommandTable;

class TestControllerCommands : public QObject
{
    Q_OBJECT
private slots:
    void everyCommandFromTheControllerHasItsHandler();
    void namesWithoutHandlerAreLoggedAndIgnored_data();
    void namesWithoutHandlerAreLoggedAndIgnored();
};

void TestControllerCommands::everyCommandFromTheControllerHasItsHandler()
{
    // The handlers are called by name with the payload.
    for (const IpcCommandTable::Row &row : IpcCommandTable::rows()) {
        if (row.direction != IpcCommandTable::Direction::FromController)
            continue;
        const QByteArray method = QByteArray(row.handler) + "(QString)";
        QVERIFY2(MainApplication::staticMetaObject.indexOfMethod(method.constData()) >= 0, row.name);
    }
}

void TestControllerCommands::namesWithoutHandlerAreLoggedAndIgnored_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("command"); // as the log shows it
    // A name outside the protocol may be a piece of a secret: shown by its length.
    QTest::newRow("named by the protocol, unused") << "restart:now" << "RESTART";
    QTest::newRow("one the viewer sends") << "ready:" << "READY";
    QTest::newRow("unknown") << "  NOT_A_COMMAND : {\"a\":1}" << "<13 characters>";
    QTest::newRow("empty") << "" << "";
}

void TestControllerCommands::namesWithoutHandlerAreLoggedAndIgnored()
{
    QFETCH(QString, message);
    QFETCH(QString, command);
    auto *app = qobject_cast<MainApplication *>(qApp);
    QVERIFY(app);
    testsupport::LogCapture log;
    // Not started: a handler would find no window.
    app->sltReceiveMessage(message);
    QVERIFY(log.contains(QStringLiteral("Received command %1 from Pallock: ").arg(command)));
    QCOMPARE(app->AgentLinkState(), int(MainApplication::Initial));
    QVERIFY(!app->window());
    QCOMPARE(log.lines().size(), 1);
}

OSPRAY_TEST_MAIN_IMPL(TestControllerCommands, MainApplication)
#include "tst_controllercommands.moc"
