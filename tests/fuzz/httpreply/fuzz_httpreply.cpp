// Reply bodies of the session-information post: whatever the platform sends,
// reading the "update" flag must neither crash nor read out of bounds.
#include "telemetry/HttpClient.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > static_cast<size_t>(HttpClient::kMaxReplySize))
        return 0;
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const bool update = HttpClient::updateFlagFromReply(body);
    (void)update;
    return 0;
}
