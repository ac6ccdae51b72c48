#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

// The volume popup of the action bar: a mute button, a level slider (0 to
// 100) and the level as a number. Level 0 is muted; unmuting brings the last
// level above 0 back.
class VolumeLevelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VolumeLevelWidget(QWidget *parent = nullptr);

    QToolButton *muteButton() const { return mMuteButton; }
    QSlider *volumeSlider() const { return mVolumeSlider; }
    QLabel *volumeLevelLabel() const { return mVolumeLevelLabel; }
    bool isMuted() const { return mMuted; }

signals:
    void volumeChanged(int volume);
    void aboutToHide();
    void mute(bool isMute);

public slots:
    void onSliderValueChanged(int value);
    void on_muteButton_clicked();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QToolButton *mMuteButton;
    QSlider *mVolumeSlider;
    QLabel *mVolumeLevelLabel;
    QIcon mNormalIcon;
    bool mMuted = false;
    int mSavedVolume = 0;
};
