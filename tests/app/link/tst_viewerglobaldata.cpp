/*
 * Checks the viewer's shared data object: its defaults, which setters notify on every write and
 * which only on a change, and the container that holds one shared instance. Each test builds its
 * own object and counts signals with QSignalSpy. The link test and containerCreatesOnce also reach
 * the container's instance, and a second create() must not replace it.
 */
#include "TestMain.h"

#include "app/link/SingletonContainer.h"
#include "app/link/ViewerGlobalData.h"

#include <QSignalSpy>

class TestViewerGlobalData : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void kvrLinkAlwaysEmitsAndSplitsNames();
    void xmppOptionsAlwaysEmits();
    void sessionIdEmitsOnChange();
    void initialConnectionFlagEmitsOnChange();
    void containerCreatesOnce();
};

void TestViewerGlobalData::initialValues()
{
    app::ViewerGlobalData data;
    QCOMPARE(data.kvrLink().valid, false);
    // The default equals a default-built XmppOptions, and that default's tlsMode is 2.
    QCOMPARE(data.xmppOptions(), settings::XmppOptions());
    QCOMPARE(data.xmppOptions().tlsMode, 2);
    QVERIFY(data.sessionId().isEmpty());
    QCOMPARE(data.initialConnectionFlag(), true);
    // The flag is also read through the meta-object, which checks that the property is declared
    // and that its getter gives the same value.
    QCOMPARE(data.property("initialConnectionFlag").toBool(), true);
}

void TestViewerGlobalData::kvrLinkAlwaysEmitsAndSplitsNames()
{
    app::ViewerGlobalData data;
    QSignalSpy spy(&data, &app::ViewerGlobalData::kvrLinkChanged);
    KvrLink link;
    QVERIFY(link.parse(QStringLiteral("kvr://abc.def@company.example.invalid?params=")
                       + QString::fromLatin1(QByteArray("token=t").toBase64())));
    data.setKvrLink(link);
    // Setting the same link twice still emits twice, because this setter does not compare old and
    // new values.
    data.setKvrLink(link);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(data.kvrLink().token, QStringLiteral("t"));
    // The user part "abc.def" splits on dots into two names, and the host
    // "company.example.invalid" into three.
    QCOMPARE(data.linkUserParts(), QStringList({"abc", "def"}));
    QCOMPARE(data.linkHostParts(), QStringList({"company", "example", "invalid"}));
    // Writing the link makes sure the shared object exists.
    QVERIFY(tools::SingletonContainer<app::ViewerGlobalData>::container().instance());
}

void TestViewerGlobalData::xmppOptionsAlwaysEmits()
{
    app::ViewerGlobalData data;
    QSignalSpy spy(&data, &app::ViewerGlobalData::xmppOptionsChanged);
    settings::XmppOptions options;
    options.host = QStringLiteral("xmpp.example.invalid");
    options.port = 5222;
    data.setXmppOptions(options);
    // A write through the property system emits as well, even when the options are equal.
    data.setProperty("xmppOptions", QVariant::fromValue(options));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(data.xmppOptions(), options);
}

void TestViewerGlobalData::sessionIdEmitsOnChange()
{
    app::ViewerGlobalData data;
    QSignalSpy spy(&data, &app::ViewerGlobalData::sessionIdCahnged);
    data.setSessionId(QStringLiteral("s1"));
    // The repeated "s1" emits nothing, so the two signals come from "s1" and "s2".
    data.setSessionId(QStringLiteral("s1"));
    data.setSessionId(QStringLiteral("s2"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(data.sessionId(), QStringLiteral("s2"));
}

void TestViewerGlobalData::initialConnectionFlagEmitsOnChange()
{
    app::ViewerGlobalData data;
    QSignalSpy spy(&data, &app::ViewerGlobalData::initialConnectionFlagChanged);
    // Setting the default value true is no change, so nothing is emitted.
    data.setInitialConnectionFlag(true);
    QCOMPARE(spy.count(), 0);
    data.setInitialConnectionFlag(false);
    data.setInitialConnectionFlag(false);
    QCOMPARE(spy.count(), 1);
}

void TestViewerGlobalData::containerCreatesOnce()
{
    auto &container = tools::SingletonContainer<app::ViewerGlobalData>::container();
    container.create();
    const auto first = container.instance();
    QVERIFY(first);
    container.create();
    QCOMPARE(container.instance().get(), first.get());
    QCOMPARE(app::ViewerGlobalData::shared().get(), first.get());
}

OSPRAY_TEST_GUILESS_MAIN(TestViewerGlobalData)
#include "tst_viewerglobaldata.moc"
