#pragma once

#include <QString>

class QAction;
class QGridLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QVBoxLayout;
class QWidget;
class SkvViewWidget;

// The widgets of the viewer window, built in code with the object names the
// rest of the viewer (and the tests) look them up by.
class SkvViewerWindowForm
{
public:
    void setupUi(QMainWindow *window);

    QWidget *centralWidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    SkvViewWidget *skvWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *loadingLabel = nullptr;
    QPushButton *buttonStatus = nullptr;
    QLabel *statusText = nullptr;
    QStatusBar *statusBar = nullptr;

    // Declared by the form; no menu, tool bar or connection uses them.
    QAction *actionConnect = nullptr;
    QAction *actionStop = nullptr;
    QAction *actionExit = nullptr;
    QAction *actionAbout = nullptr;
    QAction *actionHelp = nullptr;
    QAction *actionOptions = nullptr;
    QAction *actionShowFullScreen = nullptr;
    QAction *actionPause = nullptr;
    QAction *actionSendCtrl = nullptr;
    QAction *actionSendAlt = nullptr;
    QAction *actionSend_Ctrl_Alt_Del = nullptr;
    QAction *actionSend_Ctrl_Esc = nullptr;
    QAction *actionSend_Clipboard_As_Text = nullptr;
    QAction *actionFitWidth = nullptr;
    QAction *actionFitHeight = nullptr;
    QAction *actionFitOrigin = nullptr;

    static constexpr char kLoadingImage[] = ":/viewer/loading.gif";
    static constexpr char kRemoteAccessibleIcon[] = ":/viewer/remote_accessible.png";
    static constexpr char kRemoteNotAccessibleIcon[] = ":/viewer/remote_not_accessible.png";
};
