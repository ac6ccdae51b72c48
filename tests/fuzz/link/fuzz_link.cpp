// Connection links as the controller hands them over: the whole-link check,
// the URL and query parsing, the Base64 "params" and their fields.
#include "settings/KvrLink.h"
#include "app/link/ViewerGlobalData.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

static void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(silence);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    KvrLink link;
    link.link = text;
    link.valid = link.parse(text);
    (void)link.toString();
    (void)link.portNumber();
    if (link.valid) {
        app::ViewerGlobalData data;
        data.setKvrLink(link);
        (void)data.linkUserParts();
    }
    return 0;
}
