#pragma once

#include <QString>

#include <array>

// One button of a confirmation dialog. The default (code 20, no text) stands
// for "no button" in a set. The text is the untranslated source text; a
// dialog shows displayText(), its translation.
struct DialogButton
{
    static constexpr int NoButtonCode = 20;

    int code = NoButtonCode;
    QString text;

    bool isButton() const { return code != NoButtonCode; }
    QString displayText() const;
};

// The four buttons a confirmation dialog offers, and the code of the one that
// dismisses it.
struct DialogButtonSet
{
    std::array<DialogButton, 4> buttons;
    int dismissCode = 0;
};

// The sets a confirmation dialog can show.
namespace DialogButtonSets {

const DialogButtonSet &cancelSkipAllSkipRetry();
const DialogButtonSet &cancelOk();
const DialogButtonSet &cancelRetry();
const DialogButtonSet &cancelProceed();
const DialogButtonSet &ok();

} // namespace DialogButtonSets
