#include "VolumeLevelWidget.h"

#include "ui/actionbar/ActionBarResources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ActionBarResources;

VolumeLevelWidget::VolumeLevelWidget(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("VolumeLevelWidget"));
    resize(192, 32);
    setMinimumHeight(32);
    setMaximumHeight(32);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background-color: #3c4147; color: #bab9ba;"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);

    auto *row = new QHBoxLayout(frame);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(5);
    row->setContentsMargins(5, 0, 10, 0);

    mMuteButton = new QToolButton(frame);
    mMuteButton->setObjectName(QStringLiteral("muteButton"));
    mMuteButton->setStyleSheet(QStringLiteral("background-color: #3c4147; border: none;"));
    mNormalIcon = QIcon(QString::fromLatin1(IconVolume));
    mMuteButton->setIcon(mNormalIcon);
    mMuteButton->setIconSize(QSize(32, 32));
    row->addWidget(mMuteButton);

    mVolumeSlider = new QSlider(Qt::Horizontal, frame);
    mVolumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    mVolumeSlider->setMinimumWidth(100);
    mVolumeSlider->setRange(0, 100);
    mVolumeSlider->setValue(100);
    row->addWidget(mVolumeSlider);

    mVolumeLevelLabel = new QLabel(QStringLiteral("100"), frame);
    mVolumeLevelLabel->setObjectName(QStringLiteral("volumeLevelLabel"));
    mVolumeLevelLabel->setTextFormat(Qt::PlainText);
    mVolumeLevelLabel->setMinimumWidth(25);
    QFont font = mVolumeLevelLabel->font();
    font.setPointSize(10);
    font.setBold(true);
    mVolumeLevelLabel->setFont(font);
    row->addWidget(mVolumeLevelLabel);

    connect(mMuteButton, &QToolButton::clicked, this, &VolumeLevelWidget::on_muteButton_clicked);
}

void VolumeLevelWidget::onSliderValueChanged(int value)
{
    mVolumeLevelLabel->setText(QString::number(value));
    if (value == 0) {
        if (!mMuted) {
            mMuteButton->setIcon(QIcon(QString::fromLatin1(IconVolumeMute)));
            mMuted = true;
            emit mute(true);
        }
        emit volumeChanged(0);
        return;
    }
    if (mMuted) {
        mMuted = false;
        emit mute(false);
        mMuteButton->setIcon(mNormalIcon);
    }
    mSavedVolume = value;
    emit volumeChanged(value);
}

void VolumeLevelWidget::on_muteButton_clicked()
{
    // The level set before any move of the slider counts as the one to
    // come back to.
    if (!mMuted && mVolumeSlider->value() > 0)
        mSavedVolume = mVolumeSlider->value();
    mVolumeSlider->setValue(mMuted ? mSavedVolume : 0);
}

void VolumeLevelWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit aboutToHide();
}
