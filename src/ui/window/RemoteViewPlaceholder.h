#pragma once

#include "rfb/RfbFrameBuffer.h"

#include <QWidget>

// Stands where the remote view goes until the view lands: it holds the
// framebuffer record the handler writes into and the connected flag, and
// paints nothing. To be replaced by SkvViewWidget.
class RemoteViewPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteViewPlaceholder(QWidget *parent = nullptr);

    RfbFrameBuffer *frameBuffer() { return &mFrameBuffer; }
    bool isConnected() const { return mConnected; }

public slots:
    void slotConnectionState(bool isConnected) { mConnected = isConnected; }

private:
    RfbFrameBuffer mFrameBuffer;
    bool mConnected = false;
};
