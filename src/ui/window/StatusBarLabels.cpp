#include "StatusBarLabels.h"

#include "ui/window/ConnectionStateTable.h"

#include <QCoreApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>

namespace {

// kValueStyle's font size and colour.
constexpr int kValuePixelSize = 11;
constexpr QRgb kValueColour = qRgb(100, 100, 100);

QLabel *addLabel(QStatusBar *bar, const QString &text, const char *style, Qt::Alignment alignment, int indent)
{
    auto *label = new QLabel(text, bar);
    label->setTextFormat(Qt::PlainText);
    if (*style)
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
    // Repainted every second of a session: the look of kValueStyle without a
    // style sheet (whose style would take every paint), on a background of its
    // own, so that a tick paints the label alone and not the bar under it.
    duration = addLabel(bar, QStringLiteral("00:00:00"), "", Qt::AlignCenter, -1);
    QFont font = duration->font();
    font.setBold(true);
    font.setPixelSize(kValuePixelSize);
    duration->setFont(font);
    QPalette palette = duration->palette();
    palette.setColor(QPalette::WindowText, kValueColour);
    duration->setPalette(palette);
    duration->setAutoFillBackground(true);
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
        && widestDuration(text) <= duration->contentsRect().width();
    if (!fits && held) {
        duration->setMinimumSize(0, 0);
        duration->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (fits && !held && duration->isVisible()) {
        duration->setFixedSize(duration->size());
    }
    duration->setText(text);
}

int StatusBarLabels::widestDuration(const QString &text)
{
    // Measured once per length rather than shaped at every tick: the text
    // with each digit as wide as the widest.
    if (text.size() != mMeasuredLength) {
        const QFontMetrics metrics = duration->fontMetrics();
        QChar widest = QLatin1Char('0');
        for (char digit = '1'; digit <= '9'; ++digit) {
            if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
                widest = QLatin1Char(digit);
        }
        QString widened = text;
        for (QChar &c : widened) {
            if (c.isDigit())
                c = widest;
        }
        mMeasuredLength = text.size();
        mWidestAdvance = metrics.horizontalAdvance(widened);
    }
    return mWidestAdvance;
}
