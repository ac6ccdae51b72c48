// The window's wiring, proven from the outside: a real SkvViewerWindow with
// its own action bar, menus and view streams a desktop of rfb-test-server
// through the fixture's prosody, the agent simulator and the stand-in
// plug-in. A user drives it (menu items, buttons, the options dialog, the
// mouse, the clipboard, a resize) and the handler asks it to reconnect; each
// row of one table says what must then reach the server, what the window
// shows and what the telemetry channels and the session-information server
// receive. The rows run in order on one session; the close comes last.
#include "AgentProcess.h"
#include "ServerProcess.h"
#include "SessionAccount.h"
#include "TestHttpServer.h"
#include "TestMain.h"
#include "XmppFixture.h"

#include "rfb/RfbEngine.h"
#include "session/RfbHandler.h"
#include "settings/Configuration.h"
#include "settings/OspraySettings.h"
#include "signalling/WebRtcHelper.h"
#include "telemetry/AuditLogger.h"
#include "telemetry/TelvoLogger.h"
#include "telemetry/VantorLogger.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/MultiScreenMenu.h"
#include "ui/actionbar/ViewMenu.h"
#include "ui/options/OptionsDialog.h"
#include "ui/options/OptionsDialogForm.h"
#include "ui/recorder/ScreenRecorder.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/window/SkvViewerWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <mutex>

using SkvViewer::ConnectionState;
using testsupport::AgentProcess;
using testsupport::TestHttpServer;
using testsupport::TestServerProcess;
using testsupport::XmppFixture;

namespace {

// Link account of this program (see XmppFixture.h).
constexpr int kAccount = 10;
// The remote desktop: two displays side by side, larger than the screen.
const QSize kRemote(1280, 720);

QString linkFor(const XmppFixture &server)
{
    // Curtain mode and blocking the remote user's input allowed.
    const QByteArray params = "token=" + XmppFixture::linkToken(kAccount).toLatin1() + "&os_type=3&features="
        + QByteArray::number(0x2000 | 0x4000);
    return server.linkText(kAccount) + QStringLiteral("?params=") + QString::fromLatin1(params.toBase64());
}

QString key(bool down, quint32 keySym)
{
    return QStringLiteral("key down=%1 sym=0x%2").arg(down ? 1 : 0).arg(keySym, 0, 16);
}

QStringList keys(std::initializer_list<std::pair<quint32, bool>> strokes)
{
    QStringList out;
    for (const auto &stroke : strokes)
        out << key(stroke.second, stroke.first);
    return out;
}

QString pointer(int mask, const QPoint &p)
{
    return QStringLiteral("pointer mask=%1 x=%2 y=%3").arg(mask).arg(p.x()).arg(p.y());
}

// What the server logs of the input and the encodings it receives; display
// enumeration and framebuffer traffic are left out.
bool isInputLine(const QString &line)
{
    static const char *const kinds[] = {"key ", "pointer ", "cuttext ", "disable-input ", "set-viewport ",
                                        "encodings "};
    for (const char *kind : kinds) {
        if (line.startsWith(QLatin1String(kind)))
            return true;
    }
    return false;
}

// SetEncodings as the server takes it: Tight first, CopyRect on, and the
// JPEG quality and compression levels of the settings.
QString encodings(int quality, int compression)
{
    return QStringLiteral("encodings preferred=7 copyrect=1 quality=%1 compress=%2").arg(quality).arg(compression);
}

// The engine's clock for its server time-out: real time, or twenty times as
// fast while a test waits for the time-out of a server gone silent. It never
// goes back.
class EngineClock
{
public:
    EngineClock() { mElapsed.start(); }
    qint64 now()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const qint64 elapsed = mElapsed.elapsed();
        return elapsed + mAhead + (mFastSince >= 0 ? (elapsed - mFastSince) * (kSpeed - 1) : 0);
    }
    void setFast(bool fast)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const qint64 elapsed = mElapsed.elapsed();
        if (fast && mFastSince < 0) {
            mFastSince = elapsed;
        } else if (!fast && mFastSince >= 0) {
            mAhead += (elapsed - mFastSince) * (kSpeed - 1);
            mFastSince = -1;
        }
    }

private:
    static constexpr qint64 kSpeed = 20;
    std::mutex mMutex;
    QElapsedTimer mElapsed;
    qint64 mAhead = 0;
    qint64 mFastSince = -1;
};

// Where a finished recording's folder would be shown.
class FolderSink : public QObject
{
    Q_OBJECT
public:
    int shown = 0;
public slots:
    void open(const QUrl &) { ++shown; }
};

} // namespace

class TestWindowWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void userActions_data();
    void userActions();
    void closeEndsTheSession();
    void cleanupTestCase();

private:
    void perform(const QString &action);
    QVariant stateOf(const QString &name) const;
    QStringList newInput();
    QStringList newRecords() const { return mRecords.mid(mRecordsSeen); }
    QStringList newSessionEvents() const;
    void saveOptions(bool use256Colors, int quality, int compression);
    void showWhileTheScreenIsHeld();
    QAction *monitorItem(int display) const;

    XmppFixture mServer;
    TestHttpServer mHttp;
    TestServerProcess mScreen;
    std::unique_ptr<AgentProcess> mAgent;
    std::unique_ptr<SkvViewerWindow> mWindow;
    QSize mInitialMaxViewSize;
    std::shared_ptr<EngineClock> mEngineClock = std::make_shared<EngineClock>();
    FolderSink mFolders;

    int mInputSeen = 0;
    QStringList mInput;
    QStringList mRecords; // audit, remote-management and security-monitoring records, as descriptors
    int mRecordsSeen = 0;
    int mSessionEventsSeen = 0;
    int mAboutRequests = 0;
    int mTypeChanges = 0;
    int mOptionRequests = 0;
    int mPictures = 0;
    QElapsedTimer mFirstPicture; // started just before the window takes its first picture
    QElapsedTimer mLastPicture;
    QString mDurationAtLastPicture;
    int mDrawSeed = 1;
};

void TestWindowWiring::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nxmpp.debug=false"));
    qApp->setQuitOnLastWindowClosed(false);
    mServer = XmppFixture::load();
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    QVERIFY(mServer.linkAccountCount >= kAccount);
    QVERIFY(mServer.trustCa());
    WebRtcHelper::setPluginFileNameForTesting(testsupport::TestEnvironment::binDir() + QStringLiteral("/webrtc-plugin"));
    QVERIFY(mHttp.listenLocal());
    // The dialect's extended messages (remote displays, blocking the input) on.
    QVERIFY(mScreen.start({QStringLiteral("--extended"), QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"),
                           QStringLiteral("%1x%2").arg(kRemote.width()).arg(kRemote.height()),
                           QStringLiteral("--displays"), QStringLiteral("640x720+0+0,640x720+640+0")}));
    mAgent = std::make_unique<AgentProcess>(mServer, XmppFixture::linkAgent(kAccount),
                                            QStringList{QStringLiteral("--rfb-port"), QString::number(mScreen.port())});
    QVERIFY(!mAgent->waitLine(QStringLiteral("signed-in")).isEmpty());

    // What the telemetry channels hand on, as "channel:what".
    connect(&telemetry::audit::AuditLogger::instance(), &telemetry::internal::LogProvider::sendEvent, this,
            [this](telemetry::internal::LogProvider::_id, const QJsonObject &record) {
                const auto type = [&](const char *side) {
                    return record.value(QLatin1String(side)).toObject().value(QStringLiteral("connectionType")).toString();
                };
                mRecords << QStringLiteral("audit:%1 %2->%3")
                                .arg(record.value(QStringLiteral("actionType")).toInt())
                                .arg(type("oldValue"), type("newValue"));
            });
    connect(&telemetry::telvo::TelvoLogger::instance(), &telemetry::internal::LogProvider::sendEvent, this,
            [this](telemetry::internal::LogProvider::_id, const QJsonObject &record) {
                mRecords << QStringLiteral("telvo:") + QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
            });
    connect(&telemetry::vantor::VantorLogger::instance(), &telemetry::internal::LogProvider::sendEvent, this,
            [this](telemetry::internal::LogProvider::_id, const QJsonObject &record) {
                const QJsonObject event = record.value(QStringLiteral("keyValue")).toObject();
                mRecords << QStringLiteral("ui:") + event.value(QStringLiteral("name")).toString();
            });

    // The user's JPEG quality and compression levels, set apart from each other and from the defaults.
    settings::OspraySettings encoding;
    settings::Configuration::loadUserSettingsNode(encoding);
    encoding.imageQualityLevel = 3;
    encoding.imageCompLevel = 8;
    QVERIFY(settings::Configuration::instance().saveAndAnnounce(encoding));
    // A finished recording shows its folder.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &mFolders, "open");

    mWindow = std::make_unique<SkvViewerWindow>(mHttp.url(QStringLiteral("/rd/log")).toString(),
                                                QStringLiteral("wiring-test-key"));
    SkvViewerWindow *window = mWindow.get();
    SkvViewer::RfbHandler::Timings timings;
    timings.refusalDelay = 100;
    window->rfbHandler()->setTimings(timings);
    // Set while the handler's thread has not started yet.
    window->rfbHandler()->engine()->setClock([clock = mEngineClock] { return clock->now(); });
    window->rfbHandler()->setXmppArguments({QStringLiteral("ospray")});
    KvrLink link;
    link.link = linkFor(mServer);
    link.valid = link.parse(link.link);
    QVERIFY(link.valid);
    window->setConnectionData(link, testsupport::xmppOptionsFor(mServer));
    mInitialMaxViewSize = window->view()->maximumSize();

    connect(window, &SkvViewerWindow::signalShowAboutDialog, this, [this] { ++mAboutRequests; });
    connect(window, &SkvViewerWindow::signalConnectionTypeChanged, this, [this] { ++mTypeChanges; });
    connect(window, &SkvViewerWindow::signalUpdateEncoderOptions, this, [this] { ++mOptionRequests; });
    connect(window, &SkvViewerWindow::signalSendConnectionState, this, [this, window](bool connected) {
        if (!connected)
            return;
        if (mPictures++ == 0)
            mFirstPicture.start();
        mLastPicture.start();
        mDurationAtLastPicture = window->statusBarLabels().duration->text();
    });
    // The constructor's "Initializing" is not the table's.
    QVERIFY(QTest::qWaitFor([&] { return mHttp.requests().size() == 1; }, 10000));
}

void TestWindowWiring::cleanupTestCase()
{
    mWindow.reset();
    mAgent.reset();
    mScreen.stop();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QStringList TestWindowWiring::newInput()
{
    const QStringList lines = mScreen.lines();
    for (int i = mInputSeen; i < lines.size(); ++i) {
        if (isInputLine(lines.at(i)))
            mInput << lines.at(i);
    }
    mInputSeen = lines.size();
    return mInput;
}

QStringList TestWindowWiring::newSessionEvents() const
{
    QStringList names;
    const QList<TestHttpServer::Request> requests = mHttp.requests();
    for (int i = mSessionEventsSeen; i < requests.size(); ++i)
        names << QJsonDocument::fromJson(requests.at(i).body).object().value(QStringLiteral("eventName")).toString();
    // Each goes on a connection of its own: they may overtake each other.
    names.sort();
    return names;
}

QAction *TestWindowWiring::monitorItem(int display) const
{
    for (QAction *item : mWindow->actionBar()->multiScreenMenu()->displayActions()) {
        if (item->property("id_display").toInt() == display)
            return item;
    }
    return nullptr;
}

// The options dialog, as the user saves it from the bar's options button.
void TestWindowWiring::saveOptions(bool use256Colors, int quality, int compression)
{
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        dialog->form().cbUse256Colors->setChecked(use256Colors);
        dialog->form().sldImageQualityLevel->setValue(quality);
        dialog->form().sldImageCompLevel->setValue(compression);
        dialog->form().buttonSave->click();
    });
    answer.start();
    mWindow->actionBar()->form().optionsButton->click();
}

void TestWindowWiring::perform(const QString &action)
{
    SkvViewerWindow *window = mWindow.get();
    ActionBarWidget *bar = window->actionBar();
    SkvViewWidget *view = window->view();
    if (action == QLatin1String("show, typing while the screen is held")) {
        showWhileTheScreenIsHeld();
    } else if (action.startsWith(QLatin1String("trigger "))) {
        // A menu item, as the user chooses it.
        const QString label = action.mid(8);
        QList<QAction *> items = bar->actionsMenu()->actions() + bar->viewMenu()->actions()
            + bar->multiScreenMenu()->actions();
        items << bar->actionsMenu()->ctrlEscAction(); // made and bound, never placed in the menu
        for (QAction *item : qAsConst(items)) {
            if (item->iconText() == label) {
                QVERIFY2(item->isEnabled(), qPrintable(label));
                item->trigger();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no item ") + label));
    } else if (action == QLatin1String("monitor menu: Monitor 2")) {
        // The bar rebuilds the monitor items before the menu opens.
        bar->multiScreenMenu()->rebuildDisplayActions();
        QAction *item = monitorItem(2);
        QVERIFY(item);
        item->trigger();
    } else if (action.startsWith(QLatin1String("window asks for display "))) {
        // The window's own request for a display, as the bar's are.
        emit window->signalSetViewPortToDisplay(action.mid(24).toInt());
    } else if (action == QLatin1String("full-screen button")) {
        QTest::mouseClick(bar->form().fullScreenButton, Qt::LeftButton);
    } else if (action == QLatin1String("help button")) {
        QTest::mouseClick(bar->form().helpButton, Qt::LeftButton);
    } else if (action == QLatin1String("enlarge window")) {
        window->resize(window->size() + QSize(120, 40));
    } else if (action == QLatin1String("middle click at 100,50")) {
        QTest::mouseClick(view, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 50));
    } else if (action == QLatin1String("left drag 10,20 to 30,25")) {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 25), QPointF(view->mapToGlobal(QPoint(30, 25))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    } else if (action == QLatin1String("wheel up at 40,30")) {
        QWheelEvent wheel(QPointF(40, 30), QPointF(view->mapToGlobal(QPoint(40, 30))), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    } else if (action.startsWith(QLatin1String("server copies "))) {
        // The server's cut text reaches the local clipboard.
        const QString text = action.mid(14);
        mScreen.post(QStringLiteral("cuttext ") + text);
        QClipboard *clipboard = QGuiApplication::clipboard();
        QVERIFY2(QTest::qWaitFor([&] { return clipboard->text() == text; }, 10000),
                 qPrintable(QStringLiteral("the local clipboard holds \"%1\"").arg(clipboard->text())));
    } else if (action.startsWith(QLatin1String("copy "))) {
        QGuiApplication::clipboard()->setText(action.mid(5));
    } else if (action.startsWith(QLatin1String("server resizes to "))) {
        const QStringList size = action.mid(18).split(QLatin1Char('x'));
        QVERIFY(mScreen.command(QStringLiteral("resize %1 %2").arg(size.value(0), size.value(1))));
    } else if (action.startsWith(QLatin1String("save options: "))) {
        // "save options: <256 colours|true colour>, quality Q, compression C"
        const QRegularExpressionMatch options =
            QRegularExpression(QStringLiteral("^save options: (256 colours|true colour), quality (\\d), compression (\\d)$"))
                .match(action);
        QVERIFY2(options.hasMatch(), qPrintable(action));
        const bool colours256 = options.captured(1) == QLatin1String("256 colours");
        saveOptions(colours256, options.captured(2).toInt(), options.captured(3).toInt());
        if (!window->isStreaming())
            return;
        // The new format comes with the updates that follow the next update
        // request: the server draws until the view has it.
        const QImage::Format wanted = colours256 ? QImage::Format_Indexed8 : QImage::Format_RGB32;
        QTimer painter;
        connect(&painter, &QTimer::timeout, this, [this] { mScreen.post(QStringLiteral("draw %1").arg(++mDrawSeed)); });
        painter.start(50);
        QVERIFY(QTest::qWaitFor([&] { return view->imageFormat() == wanted; }, 20000));
    } else if (action == QLatin1String("device info")) {
        // The controller's DEVICE_INFO, as the application object hands it on.
        window->slotRemoteHostNameChanged(QStringLiteral("desk-7"));
    } else if (action == QLatin1String("server goes silent")) {
        // The session timer counts from the first picture: let it count a while.
        QVERIFY(QTest::qWaitFor([&] { return mFirstPicture.elapsed() >= 4000; }, 10000));
        // The restart waits until the test has looked at the stopped window.
        window->setReconnectRestartMs(60000);
        // Nothing of the server reaches the viewer any more, not even the
        // answer to the full update the first stage of the time-out asks
        // for; the window's own session timer ticks the engine's check,
        // whose clock runs fast from now on.
        QVERIFY(mScreen.command(QStringLiteral("hold")));
        mEngineClock->setFast(true);
        QVERIFY(QTest::qWaitFor([&] { return !window->rfbThread()->isRunning() && !window->isStreaming(); }, 15000));
        QVERIFY(!mScreen.waitForLine(QRegularExpression(QStringLiteral("^client gone$"))).isEmpty());
    } else if (action == QLatin1String("restart")) {
        QVERIFY(window->isReconnectPending());
        mEngineClock->setFast(false);
        QVERIFY(mScreen.command(QStringLiteral("release")));
        window->setReconnectRestartMs(1);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

// The first show, with the screen server's handshake held up: keys typed
// while the channel is open but the stream has not started must not reach
// the server, whose handshake they would break; once the server speaks, the
// handshake completes.
void TestWindowWiring::showWhileTheScreenIsHeld()
{
    SkvViewerWindow *window = mWindow.get();
    QVERIFY(mScreen.command(QStringLiteral("hold")));
    window->show();
    // The agent has connected to the server: the viewer's channel is open.
    QVERIFY(!mScreen.waitForLine(QRegularExpression(QStringLiteral("^client connected$")), 30000).isEmpty());
    QVERIFY(!window->isStreaming());
    constexpr quint32 letterQ = 'Q';
    window->sendKeyEvent(letterQ, true);
    window->sendKeyEvent(letterQ, false);
    // The handler has handled them once a call queued after them has run.
    SkvViewer::RfbHandler *handler = window->rfbHandler();
    auto handled = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(handler, [handled] { *handled = true; }, Qt::QueuedConnection);
    QVERIFY(QTest::qWaitFor([&] { return handled->load(); }, 10000));
    QVERIFY(mScreen.command(QStringLiteral("release")));
}

QVariant TestWindowWiring::stateOf(const QString &name) const
{
    SkvViewerWindow *window = mWindow.get();
    ActionBarWidget *bar = window->actionBar();
    SkvViewWidget *view = window->view();
    if (name == QLatin1String("streaming"))
        return window->isStreaming();
    if (name == QLatin1String("status"))
        return window->statusBarLabels().status->text();
    if (name == QLatin1String("connection"))
        return window->statusBarLabels().connectionType->text();
    if (name == QLatin1String("device"))
        return window->statusBarLabels().deviceName->text();
    if (name == QLatin1String("fit"))
        return int(view->fitType());
    if (name == QLatin1String("checked fit")) {
        if (bar->viewMenu()->scaleAction()->isChecked())
            return QStringLiteral("Scaled");
        return bar->viewMenu()->fitToOriginAction()->isChecked() ? QStringLiteral("Original") : QString();
    }
    if (name == QLatin1String("scroll bars")) {
        const QScrollArea *area = window->form().scrollArea;
        const Qt::ScrollBarPolicy h = area->horizontalScrollBarPolicy();
        if (h != area->verticalScrollBarPolicy())
            return QStringLiteral("mixed");
        return h == Qt::ScrollBarAlwaysOff ? QStringLiteral("off") : h == Qt::ScrollBarAsNeeded ? QStringLiteral("as needed") : QStringLiteral("on");
    }
    if (name == QLatin1String("target")) {
        // What the view scales the picture to: the remote size, or the
        // largest size of the remote's shape that fits the scroll area.
        const QSize target = view->fitTarget();
        if (target == window->remoteSize())
            return QStringLiteral("remote");
        const QSize area = window->form().scrollArea->size();
        if (target.width() <= area.width() && target.height() <= area.height()
            && (target.width() == area.width() || target.height() == area.height()))
            return QStringLiteral("fills area");
        return QStringLiteral("%1x%2 in %3x%4").arg(target.width()).arg(target.height()).arg(area.width()).arg(area.height());
    }
    if (name == QLatin1String("target shape")) {
        // The fit target has the shape of the desktop the view shows now.
        const QSize target = view->fitTarget();
        const QSize remote = view->image().size();
        if (remote.isEmpty() || target.isEmpty())
            return QStringLiteral("none");
        const qint64 skew = qAbs(qint64(target.width()) * remote.height() - qint64(target.height()) * remote.width());
        // Within a pixel of rounding on either side.
        if (skew <= qMax(remote.width(), remote.height()))
            return QStringLiteral("remote's");
        return QStringLiteral("%1x%2 for a remote of %3x%4")
            .arg(target.width()).arg(target.height()).arg(remote.width()).arg(remote.height());
    }
    if (name == QLatin1String("remote size"))
        return QStringLiteral("%1x%2").arg(window->remoteSize().width()).arg(window->remoteSize().height());
    if (name == QLatin1String("reconnections"))
        return window->reconnections();
    if (name == QLatin1String("recording"))
        return window->recorder()->isRecording() ? QStringLiteral("on") : QStringLiteral("off");
    if (name == QLatin1String("record item"))
        return bar->actionsMenu()->recordScreenAction()->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (name == QLatin1String("recording folders shown"))
        return mFolders.shown;
    if (name == QLatin1String("full screen"))
        return window->isFullScreen();
    if (name == QLatin1String("status bar"))
        return window->statusBar()->isVisible();
    if (name == QLatin1String("local clipboard"))
        return QGuiApplication::clipboard()->text();
    if (name == QLatin1String("clipboard keys"))
        return bar->actionsMenu()->clipboardAsKeysAction()->isEnabled();
    if (name == QLatin1String("curtain"))
        return QStringLiteral("%1%2").arg(bar->actionsMenu()->curtainModeAction()->isChecked() ? "on" : "off",
                                          bar->actionsMenu()->curtainModeAction()->isEnabled() ? "" : ", disabled");
    if (name == QLatin1String("block input"))
        return QStringLiteral("%1%2").arg(bar->actionsMenu()->userInputBlockAction()->isChecked() ? "on" : "off",
                                          bar->actionsMenu()->userInputBlockAction()->isEnabled() ? "" : ", disabled");
    if (name == QLatin1String("monitor button"))
        return !bar->form().multiScreenButton->isHidden();
    if (name == QLatin1String("checked monitor")) {
        for (QAction *item : bar->multiScreenMenu()->displayActions()) {
            if (item->isChecked())
                return item->property("id_display").toInt();
        }
        return -1;
    }
    if (name == QLatin1String("view connected"))
        return view->isConnected();
    if (name == QLatin1String("view blank"))
        return view->image().isNull();
    if (name == QLatin1String("view maximum"))
        return view->maximumSize() == mInitialMaxViewSize ? QStringLiteral("initial") : QStringLiteral("limited");
    if (name == QLatin1String("image format"))
        return view->imageFormat() == QImage::Format_Indexed8 ? QStringLiteral("8 bits") : view->imageFormat() == QImage::Format_RGB32 ? QStringLiteral("32 bits") : QStringLiteral("other");
    if (name == QLatin1String("about requests"))
        return mAboutRequests;
    if (name == QLatin1String("type changes"))
        return mTypeChanges;
    if (name == QLatin1String("option requests"))
        return mOptionRequests;
    if (name == QLatin1String("duration")) {
        // The label counts whole seconds from the window's first picture: it
        // changes with the session timer once the window streams, and after a
        // reconnection it goes on from what it showed (the first session
        // lasted 4 s at least), never again from 0.
        const QString text = window->statusBarLabels().duration->text();
        const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (!time.isValid() || !mFirstPicture.isValid())
            return QStringLiteral("\"%1\"").arg(text);
        const qint64 shown = time.msecsSinceStartOfDay() / 1000;
        if (text == mDurationAtLastPicture)
            return QStringLiteral("%1, as at the last picture").arg(text);
        if (shown > mFirstPicture.elapsed() / 1000)
            return QStringLiteral("%1, ahead of the first picture").arg(text);
        if (mPictures > 1 && shown < mLastPicture.elapsed() / 1000 + 2)
            return QStringLiteral("%1, from the last picture").arg(text);
        return QStringLiteral("counts from the first picture");
    }
    if (name.startsWith(QLatin1String("vantor "))) {
        const QJsonValue value = telemetry::vantor::VantorLogger::instance().value(name.mid(7));
        return value.toString();
    }
    return QStringLiteral("unknown state ") + name;
}

void TestWindowWiring::userActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("input");       // what the server receives, in order
    QTest::addColumn<QVariantMap>("state");       // what the window shows afterwards
    QTest::addColumn<QStringList>("records");     // telemetry records, in order (others may come between)
    QTest::addColumn<QStringList>("sessionEvents"); // session-information events posted

    const QString token = XmppFixture::linkToken(kAccount);
    using M = QVariantMap;
    using L = QStringList;
    constexpr quint32 ctrl = 0xFFE3, alt = 0xFFE9, del = 0xFFFF, esc = 0xFF1B, super = 0xFFEB, letterL = 0x4C;

    // The first show connects; the first picture sizes the window to the
    // screen: a desktop larger than the screen is scaled into it. Keys typed
    // before the stream runs go nowhere: the handshake completes at the first
    // attempt, and the stream starts with the encodings of the settings.
    QTest::newRow("first show")
        << "show, typing while the screen is held" << L{encodings(3, 8)}
        << M{{"streaming", true}, {"status", "Connected"}, {"connection", "P2P"}, {"fit", 3}, {"checked fit", "Scaled"},
             {"scroll bars", "off"}, {"target", "fills area"}, {"view connected", true}, {"view maximum", "limited"},
             {"monitor button", true}, {"type changes", 1}, {"vantor sessionId", "$sessionId"},
             {"vantor agentId", token}, {"vantor Connection state", "Connected_P2P"}, {"reconnections", 0}}
        << L{"audit:10002 ->P2P"} << L{"ConnectedPeer", "Connecting"};

    QTest::newRow("actions: Send Ctrl+Alt+Del")
        << "trigger Send Ctrl+Alt+Del"
        << keys({{ctrl, true}, {alt, true}, {del, true}, {del, false}, {alt, false}, {ctrl, false}}) << M{}
        << L{"ui:Send Ctrl+Alt+Del"} << L{};
    QTest::newRow("actions: Lock Session")
        << "trigger Lock Session" << keys({{super, true}, {letterL, true}, {letterL, false}, {super, false}}) << M{}
        << L{"ui:Lock Session"} << L{};
    QTest::newRow("actions: Send Ctrl+Esc")
        << "trigger Send Ctrl+Esc" << keys({{ctrl, true}, {esc, true}, {esc, false}, {ctrl, false}}) << M{}
        << L{"ui:Send Ctrl+Esc"} << L{};

    QTest::newRow("view: Original")
        << "trigger Original" << L{}
        << M{{"fit", 2}, {"checked fit", "Original"}, {"scroll bars", "as needed"}, {"target", "remote"}}
        << L{"ui:Original"} << L{};
    // 1:1 now: view positions are remote positions.
    QTest::newRow("mouse: middle click")
        << "middle click at 100,50" << L{pointer(2, {100, 50}), pointer(0, {100, 50})} << M{} << L{} << L{};
    QTest::newRow("mouse: left drag")
        << "left drag 10,20 to 30,25" << L{pointer(1, {10, 20}), pointer(1, {30, 25}), pointer(0, {30, 25})} << M{}
        << L{} << L{};
    QTest::newRow("mouse: wheel up")
        << "wheel up at 40,30" << L{pointer(8, {40, 30}), pointer(0, {40, 30})} << M{} << L{} << L{};
    QTest::newRow("view: Scaled")
        << "trigger Scaled" << L{}
        << M{{"fit", 3}, {"checked fit", "Scaled"}, {"scroll bars", "off"}, {"target", "fills area"}}
        << L{"ui:Scaled"} << L{};
    QTest::newRow("window resized, scaled")
        << "enlarge window" << L{} << M{{"fit", 3}, {"target", "fills area"}} << L{} << L{};
    // The remote desktop changes its size: the window fits the new shape.
    QTest::newRow("remote desktop resized")
        << "server resizes to 1280x1024" << L{}
        << M{{"remote size", "1280x1024"}, {"fit", 3}, {"target", "fills area"}, {"target shape", "remote's"}} << L{}
        << L{};
    QTest::newRow("remote desktop resized back")
        << "server resizes to 1280x720" << L{}
        << M{{"remote size", "1280x720"}, {"fit", 3}, {"target", "fills area"}, {"target shape", "remote's"}} << L{}
        << L{};

    QTest::newRow("full-screen button")
        << "full-screen button" << L{} << M{{"full screen", true}, {"status bar", false}}
        << L{"ui:Full Screen"} << L{};
    QTest::newRow("full-screen button again")
        << "full-screen button" << L{} << M{{"full screen", false}, {"status bar", true}}
        << L{"ui:Full Screen"} << L{};
    QTest::newRow("help button") << "help button" << L{} << M{{"about requests", 1}} << L{"ui:show about"}
                                 << L{};

    QTest::newRow("clipboard: typeable text")
        << "copy hi" << L{QStringLiteral("cuttext len=2 hex=6869")} << M{{"clipboard keys", true}} << L{} << L{};
    // The key mapper sends letters as their upper-case symbols.
    QTest::newRow("actions: Send Clipboard As Keys")
        << "trigger Send Clipboard As Keys" << keys({{'H', true}, {'H', false}, {'I', true}, {'I', false}}) << M{}
        << L{"ui:Send Clipboard As Keys"} << L{};
    QTest::newRow("clipboard: text without keys")
        << QString::fromUtf8("copy \u20ac") << L{QStringLiteral("cuttext len=3 hex=e282ac")}
        << M{{"clipboard keys", false}} << L{} << L{};

    // Nothing goes back: the server's own text is not echoed to it.
    QTest::newRow("clipboard: from the server")
        << "server copies remote42" << L{} << M{{"local clipboard", "remote42"}} << L{}
        << L{};

    QTest::newRow("actions: Block User Input")
        << "trigger Block User Input" << L{QStringLiteral("disable-input flag=1")} << M{{"block input", "on"}}
        << L{"ui:Block User Input"} << L{};
    QTest::newRow("actions: Block User Input off")
        << "trigger Block User Input" << L{QStringLiteral("disable-input flag=0")} << M{{"block input", "off"}}
        << L{"ui:Block User Input"} << L{};
    // The agent grants it: the remote user's input is blocked with it.
    QTest::newRow("actions: Curtain Mode")
        << "trigger Curtain Mode" << L{QStringLiteral("disable-input flag=1")}
        << M{{"curtain", "on"}, {"block input", "on"}} << L{"ui:Curtain Mode"} << L{};
    QTest::newRow("actions: Curtain Mode off")
        << "trigger Curtain Mode" << L{QStringLiteral("disable-input flag=0")}
        << M{{"curtain", "off"}, {"block input", "off"}} << L{"ui:Curtain Mode"} << L{};

    // The monitor items are made as the monitor button opens the menu.
    QTest::newRow("monitors: Monitor 2")
        << "monitor menu: Monitor 2" << L{QStringLiteral("set-viewport mode=4 display=2 extra=0")}
        << M{{"checked monitor", 2}} << L{"ui:Monitor 2"} << L{};
    QTest::newRow("monitors: All monitors")
        << "trigger All monitors" << L{QStringLiteral("set-viewport mode=0 display=0 extra=0")}
        << M{{"checked monitor", 0}} << L{"ui:All monitors"} << L{};
    // Switch Screen is no monitor item: the check mark moves with the
    // handler's new view port.
    QTest::newRow("monitors: Switch Screen")
        << "trigger Switch Screen" << L{QStringLiteral("set-viewport mode=4 display=1 extra=0")}
        << M{{"checked monitor", 1}, {"monitor button", true}} << L{"ui:Switch Screen"} << L{};
    QTest::newRow("monitors: Switch Screen again")
        << "trigger Switch Screen" << L{QStringLiteral("set-viewport mode=4 display=2 extra=0")}
        << M{{"checked monitor", 2}} << L{"ui:Switch Screen"} << L{};
    QTest::newRow("monitors: the window's request")
        << "window asks for display 1" << L{QStringLiteral("set-viewport mode=4 display=1 extra=0")}
        << M{{"checked monitor", 1}} << L{} << L{};

    // Saved options reach the server at once: the encodings with their levels, and the pixel format.
    QTest::newRow("options while streaming: 256 colours")
        << "save options: 256 colours, quality 2, compression 5" << L{encodings(2, 5)}
        << M{{"option requests", 1}, {"image format", "8 bits"}, {"view blank", false}} << L{} << L{};
    QTest::newRow("options while streaming: true colour")
        << "save options: true colour, quality 9, compression 0" << L{encodings(9, 0)}
        << M{{"option requests", 2}, {"image format", "32 bits"}, {"view blank", false}} << L{} << L{};

    QTest::newRow("session duration") << "device info" << L{}
                                      << M{{"device", "desk-7"}, {"duration", "counts from the first picture"}} << L{} << L{};
    QTest::newRow("actions: Record Screen")
        << "trigger Record Screen" << L{} << M{{"recording", "on"}, {"record item", "checked"}}
        << L{"ui:Record Screen"} << L{};
    // The server falls silent: the window's session timer runs the engine's
    // server time-out, which asks for a new session. The window stops (and
    // the recording with it) and waits before it starts again.
    QTest::newRow("server time-out: stopped")
        << "server goes silent" << L{}
        << M{{"streaming", false}, {"status", "Disconnected"}, {"connection", "None"}, {"device", "None"},
             {"view connected", false}, {"view blank", true}, {"view maximum", "initial"}, {"reconnections", 1},
             {"recording", "off"}, {"record item", "unchecked"}, {"recording folders shown", 1}}
        << L{} << L{};
    // Taken at the next start.
    QTest::newRow("options while not streaming")
        << "save options: 256 colours, quality 4, compression 6" << L{} << M{{"option requests", 2}} << L{} << L{};
    QTest::newRow("server time-out: restarted")
        << "restart" << L{encodings(4, 6)}
        << M{{"streaming", true}, {"status", "Connected"}, {"connection", "P2P"}, {"view connected", true},
             {"view maximum", "limited"}, {"type changes", 2}, {"image format", "8 bits"},
             {"duration", "counts from the first picture"}, {"vantor Connection state", "Connected_P2P"},
             {"vantor sessionId", "$sessionId"}}
        << L{"audit:10002 ->P2P"} << L{"ConnectedPeer", "Connecting"};
}

void TestWindowWiring::userActions()
{
    QFETCH(QString, action);
    QFETCH(QStringList, input);
    QFETCH(QVariantMap, state);
    QFETCH(QStringList, records);
    QFETCH(QStringList, sessionEvents);
    QVERIFY(mWindow);

    newInput();
    mInput.clear();
    mRecordsSeen = mRecords.size();
    mSessionEventsSeen = mHttp.requests().size();

    perform(action);
    if (QTest::currentTestFailed())
        return;

    const auto expected = [this](const QVariant &value) {
        QString text = value.toString();
        text.replace(QLatin1String("$sessionId"), mWindow->sessionId());
        return text;
    };
    const auto stateDiffers = [&] {
        QStringList differ;
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            const QString now = stateOf(it.key()).toString();
            if (now != expected(it.value()))
                differ << QStringLiteral("%1: %2, not %3").arg(it.key(), now, expected(it.value()));
        }
        return differ;
    };
    const auto recordsMissing = [&] {
        // In order, others allowed in between.
        const QStringList got = newRecords();
        int at = 0;
        for (const QString &record : records) {
            while (at < got.size() && got.at(at) != record)
                ++at;
            if (at++ >= got.size())
                return true;
        }
        return false;
    };
    // Judged as last seen while waiting: some states (the duration) hold
    // between two ticks only.
    QStringList differ;
    const bool settled = QTest::qWaitFor(
        [&] {
            differ = stateDiffers();
            return newInput().size() >= input.size() && differ.isEmpty() && !recordsMissing()
                && newSessionEvents() == sessionEvents;
        },
        20000);
    QCOMPARE(mInput, input);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
    QVERIFY2(!recordsMissing(), qPrintable(newRecords().join(QStringLiteral(" | "))));
    QCOMPARE(newSessionEvents(), sessionEvents);
    QVERIFY(settled);
}

// The close: the controller hears why, the remote-management channel the
// session's length in seconds from the first picture, and the thread ends.
void TestWindowWiring::closeEndsTheSession()
{
    QVERIFY(mWindow);
    QVERIFY(QTest::qWaitFor([&] { return mWindow->isStreaming(); }, 20000));
    QSignalSpy aboutToClose(mWindow.get(), &SkvViewerWindow::signalAboutToClose);
    mRecordsSeen = mRecords.size();
    const qint64 seconds = mFirstPicture.elapsed() / 1000;
    mWindow->close();
    // Whole seconds from the first picture, across the reconnection.
    QCOMPARE(aboutToClose.count(), 1);
    QCOMPARE(aboutToClose.at(0).at(0).value<IPCCommands::ViewerTerminationReason>(), IPCCommands::ClosedByViewer);
    QVERIFY(!mWindow->rfbThread()->isRunning());
    const QStringList telvo = newRecords().filter(QRegularExpression(QStringLiteral("^telvo:")));
    QCOMPARE(telvo.size(), 1);
    const QJsonObject event = QJsonDocument::fromJson(telvo.at(0).mid(6).toUtf8()).object();
    QCOMPARE(event.value(QStringLiteral("eventName")).toString(), QStringLiteral("SessionEnd"));
    QCOMPARE(event.value(QStringLiteral("sessionId")).toString(), mWindow->sessionId());
    const qint64 reported = event.value(QStringLiteral("eventData")).toString().toLongLong();
    QVERIFY2(reported >= seconds - 1 && reported <= seconds + 1,
             qPrintable(QStringLiteral("%1 s reported after %2 s").arg(reported).arg(seconds)));
}

OSPRAY_TEST_MAIN(TestWindowWiring)
#include "tst_windowwiring.moc"
