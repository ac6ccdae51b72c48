/*
 * Builds the viewer's one list of encodings as a function-local static, built once on first use,
 * with each row filled by the pixel or pseudo helper. Lookups scan it in preference order: find
 * works by received number, findByName by name in any case.
 */
#include "rfb/RfbEncodingTable.h"

#include "rfb/CopyRectDecoder.h"
#include "rfb/RfbEncoding.h"
#include "rfb/TightDecoder.h"

namespace SkvViewer {

namespace {

using Row = RfbEncodingTable::Row;
using Kind = RfbEncodingTable::Kind;
using Ask = RfbEncodingTable::Ask;
using Outside = RfbEncodingTable::Outside;
using Pseudo = RfbEncodingTable::Pseudo;

// Instantiated per decoder class, so each pixel row holds a plain function pointer of type
// DecoderMaker that makes a fresh decoder on each call.
template <typename Decoder>
std::unique_ptr<DecoderInterface> make()
{
    return std::make_unique<Decoder>();
}

Row pixel(qint32 encoding, const char *name, RfbEncodingTable::DecoderMaker maker, Outside outside,
          Ask ask = Ask::Always)
{
    return { encoding, name, Kind::Pixel, ask, maker, outside, Pseudo::None };
}

Row pseudo(qint32 encoding, const char *name, Pseudo what, Ask ask = Ask::Always)
{
    // Pseudo rows make no decoder, and their Outside value is a filler that only pixel rows read.
    return { encoding, name, Kind::Pseudo, ask, nullptr, Outside::Refused, what };
}

} // namespace

const std::vector<Row> &RfbEncodingTable::rows()
{
    // In the order of preference.
    static const std::vector<Row> table {
        pixel(RfbEncoding::Tight, "Tight", &make<TightDecoder>, Outside::Refused),
        // A copy from or to past the edge moves what lies inside.
        pixel(RfbEncoding::CopyRect, "CopyRect", &make<CopyRectDecoder>, Outside::Clipped, Ask::WithCopyRectOption),
        // The view draws the local pointer.
        pseudo(RfbEncoding::PointerPos, "PointerPos", Pseudo::Skipped),
        pseudo(RfbEncoding::LastRect, "LastRect", Pseudo::EndsUpdate),
        pseudo(RfbEncoding::DesktopSize, "DesktopSize", Pseudo::ResizesDesktop),
        pseudo(RfbEncoding::CompressLevel0, "CompressLevel", Pseudo::NeverSent, Ask::CompressLevel),
        pseudo(RfbEncoding::QualityLevel0, "QualityLevel", Pseudo::NeverSent, Ask::QualityLevel),
    };
    return table;
}

const RfbEncodingTable::Row *RfbEncodingTable::find(qint32 encoding)
{
    for (const Row &row : rows()) {
        if (row.encoding == encoding)
            return row.pseudo == Pseudo::NeverSent ? nullptr : &row;
    }
    return nullptr;
}

const RfbEncodingTable::Row *RfbEncodingTable::findByName(const QString &name)
{
    for (const Row &row : rows()) {
        // Unlike find, level rows are returned too, so "compresslevel" finds its row.
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

} // namespace SkvViewer
