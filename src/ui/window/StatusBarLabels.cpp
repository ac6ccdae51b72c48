#include "StatusBarLabels.h"

#include "ui/window/ConnectionStateTable.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

namespace {

QLabel *addLabel(QStatusBar *bar, const QString &text, const char *style, Qt::Alignment alignment, int indent)
{
    auto *label = new QLabel(text, bar);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QLatin1String(style));
    if (alignment)
        label->setAlignment(alignment);
    if (indent >= 0)
        label->setIndent(indent);
    bar->addWidget(label, 0);
    return label;
}

} // namespace

void StatusBarLabels::setupUi(QStatusBar *bar)
{
    deviceCaption = addLabel(bar, QCoreApplication::translate("SkvViewerWindow", "Device: "), kCaptionStyle, {}, -1);
    deviceName = addLabel(bar, QString(), kValueStyle, Qt::AlignCenter, -1);
    statusCaption = addLabel(bar, QCoreApplication::translate("SkvViewerWindow", "Status: "), kCaptionStyle, {}, 10);
    status = addLabel(bar, QString(), kCaptionStyle, Qt::AlignCenter, -1);
    connectionCaption =
        addLabel(bar, QCoreApplication::translate("SkvViewerWindow", "Connection: "), kCaptionStyle, {}, 10);
    connectionType = addLabel(bar, QString(), kValueStyle, Qt::AlignCenter, -1);
    durationCaption =
        addLabel(bar, QCoreApplication::translate("SkvViewerWindow", "Session Duration: "), kCaptionStyle, {}, 10);
    duration = addLabel(bar, QStringLiteral("00:00:00"), kValueStyle, Qt::AlignCenter, -1);
    deviceName->setObjectName(QStringLiteral("deviceNameLabel"));
    status->setObjectName(QStringLiteral("statusLabel"));
    connectionType->setObjectName(QStringLiteral("connectionTypeLabel"));
    duration->setObjectName(QStringLiteral("sessionDurationLabel"));
}

void StatusBarLabels::show(const QString &name, int connectionStatus, const QString &type)
{
    deviceName->setText(name);
    status->setText(ConnectionStateTable::statusText(connectionStatus));
    status->setStyleSheet(ConnectionStateTable::statusStyle(connectionStatus));
    connectionType->setText(type);
}

void StatusBarLabels::showDuration(const QString &text)
{
    // A label whose size may change makes the status bar lay out and repaint
    // all of itself; the duration changes every second and keeps its width
    // while it keeps its length, so it is held at the size the bar gave it
    // and repaints alone. A longer text, or one that would not fit, frees it
    // for one more layout.
    const bool held = duration->minimumSize() == duration->maximumSize();
    const bool fits = text.size() == duration->text().size()
        && duration->fontMetrics().horizontalAdvance(text) <= duration->contentsRect().width();
    if (!fits && held) {
        duration->setMinimumSize(0, 0);
        duration->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (fits && !held && duration->isVisible()) {
        duration->setFixedSize(duration->size());
    }
    duration->setText(text);
}
