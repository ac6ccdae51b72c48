#pragma once

#include <QMenu>

class QAction;

// A menu with the Enable Audio item (from ActionItemTable). The bar builds it
// but attaches it to no button, and does not forward its signals.
class OptionsMenu : public QMenu
{
    Q_OBJECT
public:
    explicit OptionsMenu(QWidget *parent = nullptr);

    QAction *enableAudioAction() const { return mEnableAudio; }

signals:
    void sigOptionFinished(int result);
    void sigEnableAudio();

private:
    QAction *mEnableAudio;
};
