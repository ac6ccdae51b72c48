#pragma once

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// The widgets of the action bar: the drag handle, the full-screen button,
// the six middle buttons in their frame, the pin and the fold button. The
// bar is always exactly as wide as its visible children (16 pixels for the
// handle, 32 for each button).
struct ActionBarForm
{
    static constexpr int HandleWidth = 16;
    static constexpr int ButtonSize = 32;

    void setupUi(QWidget *bar);

    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *leftSide = nullptr;
    QToolButton *fullScreenButton = nullptr;
    QFrame *background = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *actionsButton = nullptr;
    QToolButton *viewButton = nullptr;
    QToolButton *multiScreenButton = nullptr;
    QToolButton *volumeButton = nullptr;
    QToolButton *optionsButton = nullptr;
    QToolButton *helpButton = nullptr;
    QToolButton *pinButton = nullptr;
    QToolButton *collapseButton = nullptr;
};
