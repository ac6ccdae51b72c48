#pragma once

#include "ui/options/OptionsDialogForm.h"

#include <QDialog>

#include <memory>

// The modal dialog for the screen encoding: 256 colours, CopyRect, picture
// quality and compression. Save writes the keys that changed, announces the
// change and accepts; closing it any other way writes nothing.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    const OptionsDialogForm &form() const { return *mForm; }

    // Fills the controls from the stored encoding settings.
    void loadSettings();

public slots:
    void slotShowImageQuality(bool isChecked);
    void savingSlot();

private:
    std::unique_ptr<OptionsDialogForm> mForm;
};
