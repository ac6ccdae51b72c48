#pragma once

#include "telemetry/VantorLogger.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/PositionController.h"
#include "ui/actionbar/ViewPortStateSource.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

namespace testsupport {

// The bar's window in tests: a plain main window that tells the view-port
// state the test sets.
class TestWindow : public QMainWindow, public ViewPortStateSource
{
public:
    explicit TestWindow(QWidget *parent = nullptr)
        : QMainWindow(parent)
    {
    }

    ViewPortState readViewPortState() const override { return state; }
    void setDisplays(int count, int current = 0)
    {
        state.displayCount = quint8(count);
        state.currentDisplay = quint8(current);
    }

    ViewPortState state;
};

// The UI events the bar hands to the security-monitoring channel, in order
// (the "keyValue" of each record), and everything else that happened in
// between, for ordering checks.
class UiEventLog : public QObject
{
public:
    UiEventLog()
    {
        connect(&telemetry::vantor::VantorLogger::instance(), &telemetry::vantor::VantorLogger::sendEvent, this,
                [this](telemetry::internal::LogProvider::_id, const QJsonObject &record) {
                    const QJsonObject event = record.value(QStringLiteral("keyValue")).toObject();
                    events.append(event);
                    timeline.append(QStringLiteral("event:") + event.value(QStringLiteral("name")).toString());
                });
    }

    QStringList names() const
    {
        QStringList result;
        for (const QJsonObject &event : events)
            result.append(event.value(QStringLiteral("name")).toString());
        return result;
    }

    QList<QJsonObject> events;
    QStringList timeline;
};

// Waits for a slide of the bar that ends shown (or away); slides the other
// way that end meanwhile are passed over.
inline bool waitForSlide(ActionBarWidget *bar, bool shown)
{
    QSignalSpy slides(bar->positionController(), &PositionController::slideFinished);
    for (int round = 0; round < 4; ++round) {
        if (!slides.wait(5000))
            return false;
        if (slides.last().at(0).toBool() == shown)
            return true;
    }
    return false;
}

} // namespace testsupport
