// The view against TigerVNC's Xvnc, an independent server with a real X
// desktop: typed clipboard text arrives in an input window, a click in the
// scaled view moves the X pointer to the right place, and Xvnc's clipboard
// reaches ours.
#include "ServerProcess.h"
#include "TestMain.h"
#include "ViewSession.h"
#include "ViewTestSupport.h"

#include "ui/view/ClipboardKeySequence.h"

#include <QRegularExpression>
#include <QScopeGuard>

using namespace testsupport;
using namespace viewtest;

class TestViewXvnc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedTextArrives();
    void scaledClickMovesThePointer();
    void remoteClipboardReachesOurs();

private:
    bool waitForInputLine(const QString &line, int timeoutMs = 15000);
    XvncProcess mXvnc;
    QProcess mInput;
    QStringList mInputLines;
};

void TestViewXvnc::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    if (!XvncProcess::available())
        QSKIP("Xvnc (tigervnc-standalone-server) is not installed");
    QVERIFY2(mXvnc.start(1024, 768), qPrintable(mXvnc.output()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), mXvnc.displayName());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    mInput.setProcessEnvironment(env);
    mInput.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mInput.start(qEnvironmentVariable("OSPRAY_XINPUTWINDOW"), QStringList());
    QVERIFY(mInput.waitForStarted(5000));
    QVERIFY(waitForInputLine(QStringLiteral("ready")));
}

void TestViewXvnc::cleanupTestCase()
{
    if (mInput.state() != QProcess::NotRunning) {
        mInput.write("quit\n");
        if (!mInput.waitForFinished(3000))
            mInput.kill();
    }
    mXvnc.stop();
}

bool TestViewXvnc::waitForInputLine(const QString &line, int timeoutMs)
{
    const auto arrived = [&] {
        while (mInput.canReadLine())
            mInputLines << QString::fromUtf8(mInput.readLine()).trimmed();
        return mInputLines.contains(line);
    };
    return QTest::qWaitFor([&] { return arrived() || mInput.state() == QProcess::NotRunning; }, timeoutMs)
        && mInputLines.contains(line);
}

void TestViewXvnc::typedTextArrives()
{
    ViewSession s(mXvnc.port());
    QVERIFY2(s.waitForFrame(), qPrintable(s.engine.failureText()));
    // The key mapper sends letters as upper-case symbols and shifted keys as
    // Shift plus the key's own symbol (what the viewer's peer expects); an X
    // server reads symbols as characters, so the text keeps to the symbols
    // that mean the same either way.
    const QString text = QStringLiteral("HELLO, WORLD 42 -=/.;");
    SkvViewer::KeySequence keys;
    QVERIFY(SkvViewer::ClipboardKeySequence::build(text, keys));
    QVERIFY(s.view->typeKeys(keys));
    const QString expected = QStringLiteral("text ") + QString::fromLatin1(text.toUtf8().toHex());
    QVERIFY2(waitForInputLine(expected), qPrintable(mInputLines.join(QLatin1Char('\n'))));
}

void TestViewXvnc::scaledClickMovesThePointer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    ViewSession s(mXvnc.port());
    QVERIFY2(s.waitForFrame(), qPrintable(s.engine.failureText()));
    // 1024 x 768 in a 512 x 600 area: half size.
    s.fit(SkvViewer::Scale, QSize(512, 600));
    QCOMPARE(s.view->displayRect().size(), QSize(512, 384));
    QTest::mouseMove(s.view, QPoint(150, 101));
    QTest::mouseClick(s.view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 101));
    QString output;
    int exitCode = 0;
    const bool ended = QTest::qWaitFor(
        [&] {
            exitCode = mXvnc.runClient(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}, &output);
            return exitCode != 0 || output.startsWith(QStringLiteral("x:300 y:202 "));
        },
        10000);
    QCOMPARE(exitCode, 0);
    QVERIFY2(ended && output.startsWith(QStringLiteral("x:300 y:202 ")), qPrintable(output));
}

void TestViewXvnc::remoteClipboardReachesOurs()
{
    ViewSession s(mXvnc.port());
    QVERIFY2(s.waitForFrame(), qPrintable(s.engine.failureText()));
    QProcess xclip;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), mXvnc.displayName());
    xclip.setProcessEnvironment(env);
    // -quiet keeps xclip in the foreground serving the selection until we end it.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-quiet")});
    if (!xclip.waitForStarted(5000))
        QSKIP("xclip is not installed");
    const auto stop = qScopeGuard([&xclip] {
        xclip.kill();
        xclip.waitForFinished(3000);
    });
    // Plain RFB servers send Latin-1; ASCII reads the same in any case.
    xclip.write("from Xvnc 1-2-3");
    xclip.closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(s.clipboard.text(), QStringLiteral("from Xvnc 1-2-3"), 15000);
}

OSPRAY_TEST_MAIN(TestViewXvnc)
#include "tst_view_xvnc.moc"
