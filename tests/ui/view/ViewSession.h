#pragma once

// The view and the engine wired as the window wires them, over TCP to a real
// RFB server, without the XMPP session: the view's messages and the clipboard
// bridge's go to the engine; the engine's settings, pauses and resumes, and
// clipboard text come back.
#include "platform/clipboard/FakeClipboard.h"
#include "platform/keyboard/FakeKeyboardGrab.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/UsEnglishLayout.h"
#include "rfb/RfbEngine.h"
#include "rfb/RfbTcpTransport.h"
#include "ui/view/ClipboardBridge.h"
#include "ui/view/SkvViewWidget.h"

#include <QVBoxLayout>
#include <QtTest>

namespace viewtest {

struct ViewSession
{
    explicit ViewSession(quint16 port)
    {
        keyboard.setCurrentLayout(std::make_unique<platform::UsEnglishLayout>());
        keyboard.setModifierSource([] { return Qt::KeyboardModifiers(); });
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        using SkvViewer::RfbEngine;
        QObject::connect(view, &SkvViewWidget::sendMessage, &engine, &RfbEngine::slotSendMessageToVncServer);
        QObject::connect(&bridge, &SkvViewer::ClipboardBridge::sendMessage, &engine,
                         &RfbEngine::slotSendMessageToVncServer);
        QObject::connect(&engine, &RfbEngine::signalSendRfbInitData, view, &SkvViewWidget::slotUpdateRfbData);
        QObject::connect(&engine, &RfbEngine::signalUpdateRfbData, view, &SkvViewWidget::slotUpdateRfbData);
        // The window's slotRfbInitData: connected, streaming, fitted.
        QObject::connect(&engine, &RfbEngine::signalSendRfbInitData, view,
                         [this](const SkvViewer::RfbServerSettings &settings) {
                             streaming = true;
                             remoteSize = QSize(settings.width, settings.height);
                             view->slotConnectionState(true);
                             refit();
                         });
        QObject::connect(&engine, &RfbEngine::signalUpdateRfbData, view,
                         [this](const SkvViewer::RfbServerSettings &settings) {
                             remoteSize = QSize(settings.width, settings.height);
                             refit();
                         });
        QObject::connect(&engine, &RfbEngine::signalPauseDisplaying, view,
                         [this](bool stop) { view->setDisplayPaused(stop); });
        QObject::connect(&engine, &RfbEngine::signalUpdateCompleted, view, [this] { view->wakeRefresh(); },
                         Qt::DirectConnection);
        QObject::connect(&engine, &RfbEngine::signalSetClipboardText, &bridge,
                         &SkvViewer::ClipboardBridge::slotSetClipboardText);
        transport.attach(&engine);
        transport.connectToServer(QStringLiteral("127.0.0.1"), port);
    }

    // The window's refreshFitSize.
    void refit()
    {
        view->fitTo(view->fitType(), SkvViewer::FitInput{remoteSize, area, 15, streaming, QSize(16777215, 16777215)});
    }
    void fit(SkvViewer::SkvViewerFitType type, const QSize &areaSize)
    {
        area = areaSize;
        view->fitTo(type, SkvViewer::FitInput{remoteSize, area, 15, streaming, QSize(16777215, 16777215)});
    }

    // Waits until the view shows a frame of the remote size.
    bool waitForFrame(int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
                   [this] {
                       return engine.hasFailed() || (!remoteSize.isEmpty() && view->image().size() == remoteSize);
                   },
                   timeoutMs)
            && !engine.hasFailed();
    }

    platform::SystemKeyboardState keyboard;
    // The window's part: a top-level widget that holds the view->
    QWidget window;
    SkvViewWidget *view = new SkvViewWidget(&window, &keyboard, std::make_unique<platform::FakeKeyboardGrab>());
    SkvViewer::RfbEngine engine{view->frameBuffer()};
    SkvViewer::RfbTcpTransport transport;
    platform::FakeClipboard clipboard;
    SkvViewer::ClipboardBridge bridge{&clipboard};
    QSize remoteSize;
    QSize area{1024, 768};
    bool streaming = false;
};

} // namespace viewtest
