#pragma once

#include <QString>

class QLabel;
class QStatusBar;

// The eight labels of the viewer's status bar: device, status, connection
// type and session duration, each after its caption. Every label shows its
// text as plain text (the device name comes from the controller).
class StatusBarLabels
{
public:
    void setupUi(QStatusBar *statusBar);

    // status: 0 disconnected, 1 connecting, 2 connected.
    void show(const QString &deviceName, int status, const QString &connectionType);
    void showDuration(const QString &text);

    QLabel *deviceCaption = nullptr;
    QLabel *deviceName = nullptr;
    QLabel *statusCaption = nullptr;
    QLabel *status = nullptr;
    QLabel *connectionCaption = nullptr;
    QLabel *connectionType = nullptr;
    QLabel *durationCaption = nullptr;
    QLabel *duration = nullptr;

    static constexpr char kCaptionStyle[] = "border: 0px; font: bold 11px; color: rgb(33, 33, 33)";
    static constexpr char kValueStyle[] = "border: 0px; font: bold 11px; color: rgb(100, 100, 100)";

private:
    // How wide a duration as long as this text may get.
    int widestDuration(const QString &text);

    int mMeasuredLength = -1;
    int mWidestAdvance = 0;
};
