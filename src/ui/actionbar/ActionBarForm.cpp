#include "ActionBarForm.h"

#include "ui/actionbar/ActionBarResources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

using namespace ActionBarResources;

namespace {

const char kOuterButtonStyle[] =
    "QToolButton { background-color: #616870; }\nQToolButton:pressed { background-color: #3c4147; }";

QIcon icon(const char *normal, const char *disabled = nullptr)
{
    QIcon result;
    result.addFile(QString::fromLatin1(normal), QSize(), QIcon::Normal);
    if (disabled)
        result.addFile(QString::fromLatin1(disabled), QSize(), QIcon::Disabled);
    return result;
}

QToolButton *makeButton(QWidget *parent, const char *name, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(ActionBarForm::ButtonSize, ActionBarForm::ButtonSize);
    button->setIconSize(QSize(ActionBarForm::ButtonSize, ActionBarForm::ButtonSize));
    button->setIcon(icon);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

void ActionBarForm::setupUi(QWidget *bar)
{
    bar->setObjectName(QStringLiteral("ActionBarWidget"));
    bar->resize(325, 32);
    bar->setMinimumHeight(ButtonSize);
    bar->setMaximumHeight(ButtonSize);
    bar->setWindowTitle(QString());
    bar->setAutoFillBackground(false);

    horizontalLayout_2 = new QHBoxLayout(bar);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->setSizeConstraint(QLayout::SetFixedSize);

    leftSide = new QLabel(bar);
    leftSide->setObjectName(QStringLiteral("leftSide"));
    leftSide->setFixedSize(HandleWidth, ButtonSize);
    leftSide->setStyleSheet(QStringLiteral("background-color: rgb(75, 81, 88);"));
    leftSide->setPixmap(QPixmap(QString::fromLatin1(IconDraggableDots)));
    horizontalLayout_2->addWidget(leftSide);

    fullScreenButton = makeButton(bar, "fullScreenButton", icon(IconFullScreen));
    fullScreenButton->setStyleSheet(QString::fromLatin1(kOuterButtonStyle));
    horizontalLayout_2->addWidget(fullScreenButton);

    background = new QFrame(bar);
    background->setObjectName(QStringLiteral("background"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHorizontalStretch(1);
    background->setSizePolicy(policy);
    background->setFixedHeight(ButtonSize);
    background->setLineWidth(0);
    background->setFrameShape(QFrame::NoFrame);
    background->setStyleSheet(QStringLiteral("background-color: #616870;\nborder: none;\nmargin: 0px;"));
    horizontalLayout = new QHBoxLayout(background);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    actionsButton = makeButton(background, "actionsButton", icon(IconActions));
    actionsButton->setCheckable(false);
    viewButton = makeButton(background, "viewButton", icon(IconView));
    multiScreenButton = makeButton(background, "multiScreenButton", icon(IconMultiMonitor, IconMultiMonitorDisabled));
    volumeButton = makeButton(background, "volumeButton", icon(IconVolume, IconVolumeMuteDisabled));
    optionsButton = makeButton(background, "optionsButton", icon(IconSetting, IconSettingDisabled));
    helpButton = makeButton(background, "helpButton", icon(IconHelp));
    for (QToolButton *button : {actionsButton, viewButton, multiScreenButton, volumeButton, optionsButton, helpButton})
        horizontalLayout->addWidget(button);
    horizontalLayout_2->addWidget(background);

    QIcon pin;
    pin.addFile(QString::fromLatin1(IconUnpinPanel), QSize(), QIcon::Normal, QIcon::Off);
    pin.addFile(QString::fromLatin1(IconPinPanel), QSize(), QIcon::Normal, QIcon::On);
    pinButton = makeButton(bar, "pinButton", pin);
    pinButton->setStyleSheet(QStringLiteral("QToolButton { background-color: #616870; }"));
    horizontalLayout_2->addWidget(pinButton);

    collapseButton = makeButton(bar, "collapseButton", icon(IconCollapsePanel));
    collapseButton->setStyleSheet(QString::fromLatin1(kOuterButtonStyle));
    horizontalLayout_2->addWidget(collapseButton);
}
