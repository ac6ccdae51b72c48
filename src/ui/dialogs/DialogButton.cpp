#include "DialogButton.h"

namespace DialogButtonSets {

namespace {

enum Code { Ok = 11, Retry = 12, Skip = 13, SkipAll = 14, Cancel = 15 };

DialogButton button(int code, const char *text)
{
    return DialogButton{code, QString::fromLatin1(text)};
}

} // namespace

const DialogButtonSet &cancelSkipAllSkipRetry()
{
    static const DialogButtonSet set{
        {button(Cancel, "Cancel"), button(SkipAll, "Skip All"), button(Skip, "Skip"), button(Retry, "Retry")}, Cancel};
    return set;
}

const DialogButtonSet &cancelOk()
{
    static const DialogButtonSet set{{button(Cancel, "Cancel"), button(Ok, "Ok"), DialogButton(), DialogButton()},
                                     Cancel};
    return set;
}

// The second button carries the "Ok" code under another text.
const DialogButtonSet &cancelRetry()
{
    static const DialogButtonSet set{{button(Cancel, "Cancel"), button(Ok, "Retry"), DialogButton(), DialogButton()},
                                     Cancel};
    return set;
}

const DialogButtonSet &cancelProceed()
{
    static const DialogButtonSet set{
        {button(Cancel, "Cancel"), button(Ok, "Proceed"), DialogButton(), DialogButton()}, Cancel};
    return set;
}

const DialogButtonSet &ok()
{
    static const DialogButtonSet set{{button(Ok, "Ok"), DialogButton(), DialogButton(), DialogButton()}, Ok};
    return set;
}

} // namespace DialogButtonSets
