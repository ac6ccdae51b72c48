#include "ActionBarWidget.h"

#include "resources/icons/IconResources.h"
#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionItemTable.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/MenuIconProxyStyle.h"
#include "ui/actionbar/MultiScreenMenu.h"
#include "ui/actionbar/OptionsMenu.h"
#include "ui/actionbar/PositionController.h"
#include "ui/actionbar/Transformer.h"
#include "ui/actionbar/UiActionEvent.h"
#include "ui/actionbar/ViewMenu.h"
#include "ui/actionbar/VolumeLevelWidget.h"
#include "ui/options/OptionsDialog.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using namespace ActionBarResources;

namespace {

const char kBarStyle[] = "QToolButton { background-color: #4b5158; border: none; }\n"
                         "QToolButton:pressed { background-color: #3c4147; }\n"
                         "QToolButton::menu-indicator { image: none; }\n"
                         "QMenu { background-color: #3c4147; color: #bab9ba; }\n"
                         "QMenu::item:selected { color: #ffffff; }\n"
                         "QMenu::item:disabled { color: #808080; }\n"
                         "QMenu::separator { height: 16px; margin-left: 10px; margin-right: 5px; }\n"
                         "QMenu::item { height: 32px; border: none; padding-left: 32px; padding-right: 16px; }\n"
                         "QMenu::item:checked { background-image: url(:/viewer/action_bar/icon-current-selected.png);"
                         " background-repeat: no-repeat; background-position: right; }";

constexpr int kMenuMinimumWidth = 192;
constexpr int kMenuMaximumWidth = 384;

} // namespace

ActionBarWidget::ActionBarWidget(QWidget *parent)
    : QWidget(parent)
    , mCursorPosition([] { return QCursor::pos(); })
{
    resources::initIconResources();

    mActionsMenu = new ActionsMenu(this);
    mViewMenu = new ViewMenu(this);
    mMultiScreenMenu = new MultiScreenMenu(this);
    mOptionsMenu = new OptionsMenu(this);

    mPositionController = new PositionController(this);

    mAutoHideTimer = new QTimer(this);
    mAutoHideTimer->setObjectName(QStringLiteral("ActionBarAutoHide"));

    // A popup of its own; the window holds it like the bar, the bar removes it.
    auto *volume = new VolumeLevelWidget(parent ? parent : this);
    volume->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    volume->volumeSlider()->setMaximum(100);
    volume->volumeSlider()->setValue(100);
    connect(volume->volumeSlider(), &QSlider::valueChanged, volume, &VolumeLevelWidget::onSliderValueChanged);
    mVolumePopup = volume;

    ui.setupUi(this);
    setStyleSheet(QString::fromLatin1(kBarStyle));
    ui.volumeButton->setEnabled(false);
    ui.volumeButton->hide();
    mFullScreenIcon = QIcon(QString::fromLatin1(IconFullScreen));
    mFullScreenActiveIcon = QIcon(QString::fromLatin1(IconFullScreenActive));
    // The form's own icons are what the buttons go back to.
    mUnfoldIcon = ui.collapseButton->icon();
    mUnpinnedIcon = ui.pinButton->icon();
    mVolumeIcon = ui.volumeButton->icon();
    mVolumeButtonStyle = ui.volumeButton->styleSheet();
    connectButtons();

    setupVolumePopup();
    setupMenus();

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(3.8);
    shadow->setColor(QColor(0, 0, 0, 160));
    shadow->setOffset(0, 0.6);
    setGraphicsEffect(shadow);

    mAutoHideTimer->setInterval(AutoHideInterval);
    connect(mAutoHideTimer, &QTimer::timeout, this, &ActionBarWidget::autoHideStep);

    if (parent) {
        parent->installEventFilter(this);
        if (parent->isFullScreen())
            setFullScreenMode(true);
    }
}

ActionBarWidget::~ActionBarWidget()
{
    if (QWidget *window = parentWidget())
        window->removeEventFilter(this);
    delete mVolumePopup.data();
}

void ActionBarWidget::connectButtons()
{
    connect(ui.actionsButton, &QToolButton::clicked, this, &ActionBarWidget::on_actionsButton_clicked);
    connect(ui.viewButton, &QToolButton::clicked, this, &ActionBarWidget::on_viewButton_clicked);
    connect(ui.optionsButton, &QToolButton::clicked, this, &ActionBarWidget::on_optionsButton_clicked);
    connect(ui.multiScreenButton, &QToolButton::clicked, this, &ActionBarWidget::on_multiScreenButton_clicked);
    connect(ui.helpButton, &QToolButton::clicked, this, &ActionBarWidget::on_helpButton_clicked);
    connect(ui.fullScreenButton, &QToolButton::clicked, this, &ActionBarWidget::on_fullScreenButton_clicked);
    connect(ui.collapseButton, &QToolButton::clicked, this, &ActionBarWidget::on_collapseButton_clicked);
    connect(ui.pinButton, &QToolButton::clicked, this, &ActionBarWidget::on_pinButton_clicked);
    connect(ui.volumeButton, &QToolButton::clicked, this, &ActionBarWidget::on_volumeButton_clicked);
}

void ActionBarWidget::setupMenus()
{
    for (const ActionItemTable::Row &row : ActionItemTable::rows()) {
        if (row.route.forward)
            row.route.forward(*menu(row.menu), *this);
    }
    ui.actionsButton->setMenu(mActionsMenu);
    ui.viewButton->setMenu(mViewMenu);
    ui.multiScreenButton->setMenu(mMultiScreenMenu);

    // However a menu opens (a click, or a long press on its button), the
    // bar knows it is open.
    for (QMenu *menu : {static_cast<QMenu *>(mActionsMenu), static_cast<QMenu *>(mViewMenu),
                        static_cast<QMenu *>(mMultiScreenMenu)}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { mMenuOpen = true; });
        connect(menu, &QMenu::aboutToHide, this, &ActionBarWidget::onAboutToHideMenu);
        menu->setMinimumWidth(kMenuMinimumWidth);
        menu->setMaximumWidth(kMenuMaximumWidth);
        // Made after the menus, so that the menus (children made earlier) are
        // gone before their styles when the bar is destroyed.
        menu->setStyle(new MenuIconProxyStyle(this));
    }
}

QMenu *ActionBarWidget::menu(ActionItemTable::Menu which) const
{
    switch (which) {
    case ActionItemTable::Menu::Actions:
        return mActionsMenu;
    case ActionItemTable::Menu::View:
        return mViewMenu;
    case ActionItemTable::Menu::MultiScreen:
        return mMultiScreenMenu;
    case ActionItemTable::Menu::Options:
        return mOptionsMenu;
    }
    return nullptr;
}

void ActionBarWidget::setupVolumePopup()
{
    mVolumePopup->resize(192, height());
    connect(mVolumePopup, &VolumeLevelWidget::aboutToHide, this, [this] {
        mMenuOpen = false;
        ui.volumeButton->setStyleSheet(mVolumeButtonStyle);
    });
    connect(mVolumePopup, &VolumeLevelWidget::mute, this, &ActionBarWidget::onMute);
    connect(mVolumePopup, &VolumeLevelWidget::volumeChanged, this, &ActionBarWidget::sigVolumeChanged);
}

void ActionBarWidget::popupUnder(QWidget *button, QMenu *menu)
{
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ActionBarWidget::on_actionsButton_clicked()
{
    mMenuOpen = true;
    popupUnder(ui.actionsButton, mActionsMenu);
}

void ActionBarWidget::on_viewButton_clicked()
{
    mMenuOpen = true;
    popupUnder(ui.viewButton, mViewMenu);
}

void ActionBarWidget::on_multiScreenButton_clicked()
{
    mMultiScreenMenu->rebuildDisplayActions();
    if (mMultiScreenMenu->displayCount() <= 1)
        return;
    mMenuOpen = true;
    popupUnder(ui.multiScreenButton, mMultiScreenMenu);
}

void ActionBarWidget::on_optionsButton_clicked()
{
    QPointer<OptionsDialog> dialog = new OptionsDialog(this);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->loadSettings();
    const int result = dialog->exec();
    // The bar (and the dialog with it) may have gone while the dialog ran.
    if (!dialog)
        return;
    emit sigOptionFinished(result);
    delete dialog.data();
}

void ActionBarWidget::on_helpButton_clicked()
{
    UiActionEvent event;
    event.name = QStringLiteral("show about");
    event.send();
    emit sigShowAboutDialog();
}

void ActionBarWidget::grayBestFitAction(bool gray)
{
    mViewMenu->grayBestFit(gray);
}

void ActionBarWidget::on_fullScreenButton_clicked()
{
    if (QAction *item = mViewMenu->fullScreenAction())
        item->trigger();
}

void ActionBarWidget::on_collapseButton_clicked()
{
    mFolded = !mFolded;
    const Transformer::Mode mode = mFolded ? Transformer::Hide : Transformer::Show;
    ui.collapseButton->setEnabled(false);
    auto *transformer =
        new Transformer(mode, middleButtons(), [this](const QWidget *button) { return middleButtonWanted(button); },
                        this);
    connect(transformer, &Transformer::beforeNextIteration, this, &ActionBarWidget::updatePosition);
    connect(transformer, &Transformer::transformationDone, this, &ActionBarWidget::onFoldDone);
    mTransformer = transformer;
    transformer->start();
}

void ActionBarWidget::onFoldDone()
{
    ui.collapseButton->setIcon(mFolded ? QIcon(QString::fromLatin1(IconExpandPanel)) : mUnfoldIcon);
    if (mTransformer)
        mTransformer->deleteLater();
    mTransformer = nullptr;
    ui.collapseButton->setEnabled(true);
}

void ActionBarWidget::on_pinButton_clicked()
{
    mPinned = !mPinned;
    ui.pinButton->setIcon(mPinned ? QIcon(QString::fromLatin1(IconPinPanel)) : mUnpinnedIcon);
}

void ActionBarWidget::on_volumeButton_clicked()
{
    mMenuOpen = true;
    mVolumePopup->show();
    ui.volumeButton->setStyleSheet(QString::fromLatin1(StylePopupOpen));
    const QPoint corner(ui.leftSide->x() + ui.leftSide->width() + ui.fullScreenButton->width(),
                        ui.actionsButton->height());
    mVolumePopup->move(mapToGlobal(corner));
}

void ActionBarWidget::onMute(bool isMute)
{
    if (!ui.volumeButton->isEnabled())
        return;
    ui.volumeButton->setIcon(isMute ? QIcon(QString::fromLatin1(IconVolumeMute)) : mVolumeIcon);
    emit sigMute(isMute);
}

void ActionBarWidget::onAboutToHideMenu()
{
    mMenuOpen = false;
}

void ActionBarWidget::slotViewPortStateChanged()
{
    if (mMultiScreenMenu)
        mMultiScreenMenu->refreshSelection();
}

void ActionBarWidget::slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit,
                                         bool isBestFit)
{
    mViewMenu->slotFitTypeChanged(currentFit, oldFit, isBestFit);
}

void ActionBarWidget::slotEnableAudioAction()
{
    ui.volumeButton->setEnabled(true);
}

void ActionBarWidget::slotDisableAudioAction()
{
    ui.volumeButton->setEnabled(false);
}

void ActionBarWidget::slotCurtainModeStateChanged(bool enable, bool checked)
{
    mActionsMenu->slotCurtainModeStateChanged(enable, checked);
}

void ActionBarWidget::slotUserInputBlockStateChanged(bool enable, bool checked)
{
    mActionsMenu->slotUserInputBlockStateChanged(enable, checked);
}

void ActionBarWidget::slotRecordingStateChanged(bool isActive)
{
    mActionsMenu->slotRecordingStateChanged(isActive);
}

void ActionBarWidget::displayMultiScreenButton(bool show)
{
    qDebug("displayMultiScreenButton set to: %s", show ? "Yes" : "No");
    mMultiScreenWanted = show;
    ui.multiScreenButton->setEnabled(show && mMainButtonsEnabled);
    applyVisibility(ui.multiScreenButton);
    if (!show && mMultiScreenMenu->isVisible())
        mMultiScreenMenu->hide();
    QTimer::singleShot(0, this, &ActionBarWidget::updatePosition);
}

void ActionBarWidget::setMainButtonsEnabled(bool enabled)
{
    mMainButtonsEnabled = enabled;
    ui.actionsButton->setEnabled(enabled);
    ui.viewButton->setEnabled(enabled);
    ui.optionsButton->setEnabled(enabled);
    ui.multiScreenButton->setEnabled(enabled && mMultiScreenWanted);
}

void ActionBarWidget::setLinkCapabilities(bool curtainMode, bool blockInput)
{
    mActionsMenu->setLinkCapabilities(curtainMode, blockInput);
}

void ActionBarWidget::setCtrlAltDelAvailable(bool available)
{
    mActionsMenu->setCtrlAltDelAvailable(available);
}

void ActionBarWidget::setFullScreenMode(bool fullScreen)
{
    if (fullScreen == mFullScreen)
        return;
    mFullScreen = fullScreen;
    if (fullScreen) {
        mAutoHideTimer->start();
    } else {
        mAutoHideTimer->stop();
        QTimer::singleShot(RevealDelay, this, [this] {
            if (!mFullScreen)
                mPositionController->revealBar();
        });
    }
    ui.fullScreenButton->setIcon(fullScreen ? mFullScreenActiveIcon : mFullScreenIcon);
    mViewMenu->setFullScreenState(fullScreen);
}

void ActionBarWidget::setCursorPositionSource(std::function<QPoint()> source)
{
    mCursorPosition = std::move(source);
}

void ActionBarWidget::autoHideStep()
{
    mPositionController->autoHideStep(mCursorPosition(), mPinned, mMenuOpen);
}

void ActionBarWidget::updatePosition()
{
    mPositionController->update();
}

void ActionBarWidget::uiActionTelemetry()
{
    const auto *item = qobject_cast<const QAction *>(sender());
    if (!item)
        return;
    UiActionEvent::forAction(*item).send();
}

QList<QWidget *> ActionBarWidget::middleButtons() const
{
    return {ui.actionsButton, ui.viewButton, ui.multiScreenButton, ui.volumeButton, ui.optionsButton, ui.helpButton};
}

bool ActionBarWidget::middleButtonWanted(const QWidget *button) const
{
    if (button == ui.multiScreenButton)
        return mMultiScreenWanted;
    if (button == ui.volumeButton)
        return mVolumeWanted;
    return true;
}

void ActionBarWidget::applyVisibility(QWidget *button)
{
    // A folded bar keeps its middle buttons away until it unfolds.
    button->setVisible(middleButtonWanted(button) && !mFolded);
}

void ActionBarWidget::mousePressEvent(QMouseEvent *event)
{
    qDebug("ActionBarWidget press at %d,%d", event->pos().x(), event->pos().y());
    if (childAt(event->pos()) == ui.leftSide) {
        mPositionController->startDrag(event->pos().x());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ActionBarWidget::mouseMoveEvent(QMouseEvent *event)
{
    qDebug("ActionBarWidget move at %d,%d", event->pos().x(), event->pos().y());
    mPositionController->dragTo(event->pos().x());
}

void ActionBarWidget::mouseReleaseEvent(QMouseEvent *event)
{
    qDebug("ActionBarWidget release at %d,%d", event->pos().x(), event->pos().y());
    mPositionController->endDrag();
}

bool ActionBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::WindowStateChange)
        setFullScreenMode(parentWidget()->isFullScreen());
    return QWidget::eventFilter(watched, event);
}
