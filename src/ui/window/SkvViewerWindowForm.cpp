/*
 * Builds the viewer's main window in code: sixteen named actions parented to the window, a central
 * widget holding a scroll area, and a status bar. Inside the scroll area, a black contents widget
 * holds the SkvViewWidget. Inside that widget a vertical stack holds the loading image, a spacer,
 * the status button and the status text. setupUi must run before any member pointer is used, since
 * each stays null until then. Every widget gets the object name it is looked up by, and the window
 * ends up owning the whole tree; the scroll contents join it through setWidget.
 */
#include "SkvViewerWindowForm.h"

#include "ui/view/SkvViewWidget.h"

#include <QAction>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Parents the action to the window, which then deletes it, and names it so findChild can locate
// it; no text, icon or shortcut is set here.
QAction *makeAction(QMainWindow *window, const char *name)
{
    auto *action = new QAction(window);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

void SkvViewerWindowForm::setupUi(QMainWindow *window)
{
    // Keeps a name the caller already gave the window and names it only when none is set.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("SkvViewerWindow"));
    window->resize(1024, 839);
    // Bounds only the width; a minimum height of 0 adds no limit of its own.
    window->setMinimumSize(900, 0);
    // NoFocus here and on the containers below leaves keyboard focus to skvWidget, the one widget
    // set to StrongFocus.
    window->setFocusPolicy(Qt::NoFocus);

    actionConnect = makeAction(window, "actionConnect");
    actionStop = makeAction(window, "actionStop");
    actionExit = makeAction(window, "actionExit");
    actionAbout = makeAction(window, "actionAbout");
    actionHelp = makeAction(window, "actionHelp");
    actionOptions = makeAction(window, "actionOptions");
    actionShowFullScreen = makeAction(window, "actionShowFullScreen");
    actionPause = makeAction(window, "actionPause");
    actionSendCtrl = makeAction(window, "actionSendCtrl");
    actionSendAlt = makeAction(window, "actionSendAlt");
    actionSend_Ctrl_Alt_Del = makeAction(window, "actionSend_Ctrl_Alt_Del");
    actionSend_Ctrl_Esc = makeAction(window, "actionSend_Ctrl_Esc");
    actionSend_Clipboard_As_Text = makeAction(window, "actionSend_Clipboard_As_Text");
    actionFitWidth = makeAction(window, "actionFitWidth");
    actionFitHeight = makeAction(window, "actionFitHeight");
    actionFitOrigin = makeAction(window, "actionFitOrigin");

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    centralWidget->setMinimumSize(800, 600);
    centralWidget->setFocusPolicy(Qt::NoFocus);
    centralWidget->setStyleSheet(QStringLiteral("border:none;"));
    gridLayout = new QGridLayout(centralWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Zero spacing and margins let the scroll area fill the central widget edge to edge.
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    scrollArea = new QScrollArea(centralWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // Ignored horizontally means the scroll area's size hint never forces the central widget
    // wider; vertically it takes spare height.
    scrollArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setLineWidth(0);
    // With widgetResizable the contents widget follows the viewport's size, so the fixed geometry
    // set below is only a starting value.
    scrollArea->setWidgetResizable(true);

    // Created without a parent; setWidget further down reparents it into the scroll area.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 1024, 818));
    scrollAreaWidgetContents->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollAreaWidgetContents->setFocusPolicy(Qt::NoFocus);
    scrollAreaWidgetContents->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
    gridLayout_2 = new QGridLayout(scrollAreaWidgetContents);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);

    // The remote view; its vertical layout stacks the loading image, status button and status text
    // inside its own area.
    skvWidget = new SkvViewWidget(scrollAreaWidgetContents);
    skvWidget->setObjectName(QStringLiteral("skvWidget"));
    skvWidget->setFocusPolicy(Qt::StrongFocus);
    verticalLayout = new QVBoxLayout(skvWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    loadingLabel = new QLabel(skvWidget);
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    // Loaded from the Qt resource path in kLoadingImage; a QPixmap of a GIF shows only its first
    // frame.
    loadingLabel->setPixmap(QPixmap(QLatin1String(kLoadingImage)));
    loadingLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(loadingLabel);

    // A spacer with a fixed height of 20 between image and button; its width of 200 is a minimum
    // it may grow past.
    verticalLayout->addItem(new QSpacerItem(200, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

    buttonStatus = new QPushButton(skvWidget);
    buttonStatus->setObjectName(QStringLiteral("buttonStatus"));
    // Disabled so clicks never toggle it; only code changes its checked state, which picks between
    // the two icons below.
    buttonStatus->setEnabled(false);
    buttonStatus->setStyleSheet(QStringLiteral("border:0px;"));
    QIcon statusIcon;
    // The On state shows kRemoteAccessibleIcon and Off shows kRemoteNotAccessibleIcon, so
    // setChecked swaps the icon without replacing it.
    statusIcon.addFile(QLatin1String(kRemoteAccessibleIcon), QSize(), QIcon::Normal, QIcon::On);
    statusIcon.addFile(QLatin1String(kRemoteNotAccessibleIcon), QSize(), QIcon::Normal, QIcon::Off);
    buttonStatus->setIcon(statusIcon);
    buttonStatus->setCheckable(true);
    // Starts checked, so the accessible icon shows until the state is changed.
    buttonStatus->setChecked(true);
    buttonStatus->setFlat(true);
    verticalLayout->addWidget(buttonStatus);

    // The status text carries handler messages and error texts from the
    // device side: never interpreted as markup.
    statusText = new QLabel(skvWidget);
    statusText->setObjectName(QStringLiteral("statusText"));
    statusText->setStyleSheet(QStringLiteral("font: bold 15px; color: gray; background: transparent;"));
    statusText->setTextFormat(Qt::PlainText);
    statusText->setAlignment(Qt::AlignCenter);
    // Long messages wrap inside skvWidget's width instead of widening it.
    statusText->setWordWrap(true);
    statusText->setLineWidth(0);
    verticalLayout->addWidget(statusText);

    // Assembly runs inner to outer: view into the contents grid, contents into the scroll area,
    // scroll area into the central grid, central widget into the window.
    gridLayout_2->addWidget(skvWidget, 0, 0, 1, 1);
    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout->addWidget(scrollArea, 0, 0, 1, 1);
    window->setCentralWidget(centralWidget);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    // font() returns a copy, so it is changed and set back; bold off and normal weight give the
    // bar a plain base font.
    QFont font = statusBar->font();
    font.setBold(false);
    font.setWeight(QFont::Normal);
    statusBar->setFont(font);
    statusBar->setStyleSheet(QString());
    statusBar->setSizeGripEnabled(true);
    window->setStatusBar(statusBar);
}
