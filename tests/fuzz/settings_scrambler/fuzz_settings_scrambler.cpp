// Stored secrets come from a settings file anyone with the account can edit:
// deciphering arbitrary bytes must fail cleanly and never inflate past the cap.
#include "settings/SettingsScrambler.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;

    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    settings::SettingsScrambler scrambler;
    scrambler.setKey(0x0123456789ABCDEFull);
    const QByteArray plain = scrambler.decrypt(input);
    const int error = scrambler.lastError();
    if (error < 0 || error > 3)
        std::abort();
    if (error != 0 && !plain.isEmpty())
        std::abort();
    if (plain.size() > settings::SettingsScrambler::kMaxUncompressedLength + int(size))
        std::abort();
    // Whatever deciphers must survive a round trip.
    if (error == 0 && size > 0) {
        settings::SettingsScrambler writer;
        writer.setKey(0x0123456789ABCDEFull);
        if (scrambler.decrypt(writer.encrypt(plain)) != plain)
            std::abort();
    }
    return 0;
}
