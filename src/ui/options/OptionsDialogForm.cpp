#include "OptionsDialogForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kHelpLabelStyle[] = "background-image: url(:/viewer/action_bar/icon-help-gray.png);\n"
                               "background-repeat: none;\n"
                               "background-position: center left;\n"
                               "\n"
                               "padding-left: 15px;";

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QSlider *makeSlider(QWidget *parent, const char *name)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 9);
    slider->setPageStep(1);
    slider->setMinimumSize(0, 17);
    slider->setMaximumWidth(449);
    return slider;
}

// One row: the help label, "0", the slider, "9", the far end's label.
void fillRow(QGridLayout *grid, QLabel *name, QLabel *low, QSlider *slider, QLabel *high, QLabel *end)
{
    name->setMinimumWidth(32);
    name->setStyleSheet(QString::fromLatin1(kHelpLabelStyle));
    low->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(name, 0, 0);
    grid->addWidget(low, 0, 1);
    grid->addWidget(slider, 0, 2);
    grid->addWidget(high, 0, 3);
    grid->addWidget(end, 0, 4);
}

} // namespace

void OptionsDialogForm::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("OptionsDialog"));
    dialog->resize(729, 317);
    dialog->setMinimumSize(629, 317);
    dialog->setMaximumSize(729, 317);
    dialog->setModal(true);

    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    optionsBox = new QFrame(dialog);
    optionsBox->setObjectName(QStringLiteral("optionsBox"));
    optionsBox->setStyleSheet(QStringLiteral("background-color:white;"));
    gridLayout_3 = new QGridLayout(optionsBox);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));

    mainLayout = new QFrame(optionsBox);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setFrameShape(QFrame::StyledPanel);
    mainLayout->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(mainLayout);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    gbSelectionbox = new QGroupBox(mainLayout);
    gbSelectionbox->setObjectName(QStringLiteral("gbSelectionbox"));
    horizontalLayout = new QHBoxLayout(gbSelectionbox);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    cbUse256Colors = new QCheckBox(gbSelectionbox);
    cbUse256Colors->setObjectName(QStringLiteral("cbUse256Colors"));
    horizontalLayout->addWidget(cbUse256Colors);
    cbUseCopyRect = new QCheckBox(gbSelectionbox);
    cbUseCopyRect->setObjectName(QStringLiteral("cbUseCopyRect"));
    horizontalLayout->addWidget(cbUseCopyRect);
    verticalLayout->addWidget(gbSelectionbox);

    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    gbImageQuality = new QGroupBox(mainLayout);
    gbImageQuality->setObjectName(QStringLiteral("gbImageQuality"));
    gridLayout_2 = new QGridLayout(gbImageQuality);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    label_3 = makeLabel(gbImageQuality, "label_3");
    label_5 = makeLabel(gbImageQuality, "label_5");
    sldImageQualityLevel = makeSlider(gbImageQuality, "sldImageQualityLevel");
    label_6 = makeLabel(gbImageQuality, "label_6");
    label_4 = makeLabel(gbImageQuality, "label_4");
    fillRow(gridLayout_2, label_3, label_5, sldImageQualityLevel, label_6, label_4);
    verticalLayout->addWidget(gbImageQuality);

    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    gbImageComp = new QGroupBox(mainLayout);
    gbImageComp->setObjectName(QStringLiteral("gbImageComp"));
    gridLayout = new QGridLayout(gbImageComp);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label = makeLabel(gbImageComp, "label");
    label_7 = makeLabel(gbImageComp, "label_7");
    sldImageCompLevel = makeSlider(gbImageComp, "sldImageCompLevel");
    label_8 = makeLabel(gbImageComp, "label_8");
    label_2 = makeLabel(gbImageComp, "label_2");
    fillRow(gridLayout, label, label_7, sldImageCompLevel, label_8, label_2);
    verticalLayout->addWidget(gbImageComp);

    gridLayout_3->addWidget(mainLayout, 0, 0);
    verticalLayout_2->addWidget(optionsBox);

    gbButtonBox = new QFrame(dialog);
    gbButtonBox->setObjectName(QStringLiteral("gbButtonBox"));
    gbButtonBox->setLineWidth(1);
    horizontalLayout_2 = new QHBoxLayout(gbButtonBox);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(449, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonSave = new QPushButton(gbButtonBox);
    buttonSave->setObjectName(QStringLiteral("buttonSave"));
    horizontalLayout_2->addWidget(buttonSave);
    verticalLayout_2->addWidget(gbButtonBox);

    retranslateUi(dialog);
}

void OptionsDialogForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Options"));
    gbSelectionbox->setTitle(QString());
    cbUse256Colors->setText(tr("Use 256 Colors"));
    cbUse256Colors->setToolTip(
        tr("<html><body><table><tr><td>Less traffic option (choose when screen colors are few)</td></tr></table>"
           "</body></html>"));
    cbUseCopyRect->setText(tr("Use CopyRect Decoding"));
    cbUseCopyRect->setToolTip(
        tr("<html><body><table><tr><td>Less traffic option (usually allow)</td></tr></table></body></html>"));
    gbImageQuality->setTitle(tr("Picture Quality"));
    label_3->setText(tr("Poor"));
    label_3->setToolTip(tr("<html><body><table><tr><td>Better quality videos are bigger in size. It takes more "
                           "time and internet traffic to upload/download them.</td></tr></table></body></html>"));
    label_5->setText(QStringLiteral("0"));
    label_6->setText(QStringLiteral("9"));
    label_4->setText(tr("Best"));
    gbImageComp->setTitle(tr("Compression Level"));
    label->setText(tr("Low"));
    label->setToolTip(tr("<html>\n<body>\n<ul style=\"margin-left: -32px;\">\n<li>\n<p>\nLow compression reduces "
                         "client CPU load but \nincreases upload/download time and internet traffic.\n</p>\n</li>\n"
                         "<li>\n<p>\nHigh compression increases client CPU load but\nreduces upload/download time "
                         "and internet traffic.\n</p>\n</li>\n</ul>\n</body>\n</html>"));
    label_7->setText(QStringLiteral("0"));
    label_8->setText(QStringLiteral("9"));
    label_2->setText(tr("High"));
    buttonSave->setText(tr("Save"));
}
