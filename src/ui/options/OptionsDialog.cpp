#include "OptionsDialog.h"

#include "resources/icons/IconResources.h"
#include "settings/Configuration.h"
#include "settings/OspraySettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent)
    , mForm(std::make_unique<OptionsDialogForm>())
{
    resources::initIconResources();
    mForm->setupUi(this);
    // Bound before the values are set, so a stored 256-colour choice greys
    // the quality group as the dialog opens.
    connect(mForm->cbUse256Colors, &QCheckBox::toggled, this, &OptionsDialog::slotShowImageQuality);
    connect(mForm->buttonSave, &QPushButton::clicked, this, &OptionsDialog::savingSlot);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::loadSettings()
{
    settings::OspraySettings node;
    settings::Configuration::loadUserSettingsNode(node);
    mForm->cbUse256Colors->setChecked(node.use256Colors);
    mForm->cbUseCopyRect->setChecked(node.useCopyRect);
    mForm->sldImageQualityLevel->setValue(node.imageQualityLevel);
    mForm->sldImageCompLevel->setValue(node.imageCompLevel);
}

void OptionsDialog::slotShowImageQuality(bool isChecked)
{
    mForm->gbImageQuality->setEnabled(!isChecked);
}

void OptionsDialog::savingSlot()
{
    settings::OspraySettings node;
    node.useCopyRect = mForm->cbUseCopyRect->isChecked();
    node.use256Colors = mForm->cbUse256Colors->isChecked();
    node.imageQualityLevel = mForm->sldImageQualityLevel->value();
    node.imageCompLevel = mForm->sldImageCompLevel->value();
    settings::Configuration::instance().saveAndAnnounce(node);
    accept();
}
