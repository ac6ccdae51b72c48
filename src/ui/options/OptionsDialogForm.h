#pragma once

#include <QCoreApplication>

class QCheckBox;
class QDialog;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The widgets of the options dialog: the two encoding check boxes, the
// picture-quality and compression sliders with their labels, and Save. Its
// texts belong to the dialog: they are looked up under "OptionsDialog".
struct OptionsDialogForm
{
    Q_DECLARE_TR_FUNCTIONS(OptionsDialog)

public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout_2 = nullptr;
    QFrame *optionsBox = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QFrame *mainLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *gbSelectionbox = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QCheckBox *cbUse256Colors = nullptr;
    QCheckBox *cbUseCopyRect = nullptr;
    QGroupBox *gbImageQuality = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_5 = nullptr;
    QSlider *sldImageQualityLevel = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *label_4 = nullptr;
    QGroupBox *gbImageComp = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label = nullptr;
    QLabel *label_7 = nullptr;
    QSlider *sldImageCompLevel = nullptr;
    QLabel *label_8 = nullptr;
    QLabel *label_2 = nullptr;
    QFrame *gbButtonBox = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *buttonSave = nullptr;
};
