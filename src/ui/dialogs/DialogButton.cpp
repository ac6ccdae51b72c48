#include "DialogButton.h"

#include <QCoreApplication>

QString DialogButton::displayText() const
{
    return text.isEmpty() ? text : QCoreApplication::translate("DialogButton", text.toLatin1().constData());
}

namespace DialogButtonSets {

namespace {

enum Code { Ok = 11, Retry = 12, Skip = 13, SkipAll = 14, Cancel = 15 };

// The buttons' source texts, marked for the context displayText() uses.
constexpr char kCancel[] = QT_TRANSLATE_NOOP("DialogButton", "Cancel");
constexpr char kSkipAll[] = QT_TRANSLATE_NOOP("DialogButton", "Skip All");
constexpr char kSkip[] = QT_TRANSLATE_NOOP("DialogButton", "Skip");
constexpr char kRetry[] = QT_TRANSLATE_NOOP("DialogButton", "Retry");
constexpr char kOk[] = QT_TRANSLATE_NOOP("DialogButton", "Ok");
constexpr char kProceed[] = QT_TRANSLATE_NOOP("DialogButton", "Proceed");

DialogButton button(int code, const char *text)
{
    return DialogButton{code, QString::fromLatin1(text)};
}

} // namespace

const DialogButtonSet &cancelSkipAllSkipRetry()
{
    static const DialogButtonSet set{
        {button(Cancel, kCancel), button(SkipAll, kSkipAll), button(Skip, kSkip), button(Retry, kRetry)}, Cancel};
    return set;
}

const DialogButtonSet &cancelOk()
{
    static const DialogButtonSet set{{button(Cancel, kCancel), button(Ok, kOk), DialogButton(), DialogButton()},
                                     Cancel};
    return set;
}

// The second button carries the "Ok" code under another text.
const DialogButtonSet &cancelRetry()
{
    static const DialogButtonSet set{{button(Cancel, kCancel), button(Ok, kRetry), DialogButton(), DialogButton()},
                                     Cancel};
    return set;
}

const DialogButtonSet &cancelProceed()
{
    static const DialogButtonSet set{
        {button(Cancel, kCancel), button(Ok, kProceed), DialogButton(), DialogButton()}, Cancel};
    return set;
}

const DialogButtonSet &ok()
{
    static const DialogButtonSet set{{button(Ok, kOk), DialogButton(), DialogButton(), DialogButton()}, Ok};
    return set;
}

} // namespace DialogButtonSets
