#pragma once

#include "settings/KvrLink.h"
#include "settings/XmppOptions.h"
#include "ui/recorder/ScreenRecorder.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>

// Helpers shared by the window tests.
namespace windowtest {

// The widget as it is drawn, in RGB32.
QImage grabOf(QWidget *widget);
int countPixels(const QImage &image, QRgb colour);

// A link of the form the handler accepts, with these Base64 parameters
// (a token is added).
KvrLink linkWith(const QString &params);
inline KvrLink silentLink() { return linkWith(QString()); }
// XMPP options that point at a loopback port where nothing listens.
settings::XmppOptions deadXmppOptions();

// An encoder that answers every step with one result code.
class FailingEncoder : public ScreenRecorder::ImplBase
{
public:
    explicit FailingEncoder(int code) : mCode(code) {}
    int init() override { return mCode; }
    int finalize() override { return mCode; }
    int setup(int, int) override { return mCode; }
    int processFrame(const QImage &) override { return mCode; }

private:
    int mCode;
};

// Takes the URLs the desktop would open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace windowtest
