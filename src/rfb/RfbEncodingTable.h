#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace SkvViewer {

class DecoderInterface;

// The encodings and pseudo-encodings the viewer knows, one row each, in the
// order of preference: SetEncodings names them in the rows' order, and the
// server uses the first it supports. The one list of them: the decoders
// (RfbDecoderTable), the handling of pseudo-rectangles (PseudoDecoder,
// RfbUpdateDecoder), SetEncodings (RfbMessages::encodingList), the replay of
// recordings, the benchmark's peer and the tests read it, by number or by
// name. A new pixel encoding is its decoder class and a row (with its number
// in RfbEncoding.h), and sample rectangles with the pixels they must leave
// (tests/rfb/support/EncodingSamples); a new pseudo-encoding is a row naming
// what its rectangle does.
class RfbEncodingTable
{
public:
    RfbEncodingTable() = delete;

    enum class Kind {
        Pixel,  // a decoder writes the rectangle's pixels
        Pseudo, // a bare 12-byte header that tells the engine something
    };

    // What the engine does with a pseudo-rectangle once its header is read.
    enum class Pseudo {
        None,           // a pixel encoding
        Skipped,        // nothing
        EndsUpdate,     // the update is complete here, whatever its count said
        ResizesDesktop, // the header's width and height are the new desktop size
        NeverSent,      // a level the server reads: a rectangle of it is refused as unsupported
    };

    // What happens to a pixel rectangle that reaches past the framebuffer.
    enum class Outside {
        Refused, // the rectangle is refused, and the session with it
        Clipped, // the decoder gets the part inside the framebuffer (empty without memory)
    };

    // When SetEncodings names the row.
    enum class Ask {
        Always,
        WithCopyRectOption, // only while the option to use CopyRect is on
        CompressLevel,      // as the row's value plus the compression level (0..9)
        QualityLevel,       // as the row's value plus the JPEG quality level (0..9)
    };

    using DecoderMaker = std::unique_ptr<DecoderInterface> (*)();

    struct Row
    {
        qint32 encoding;
        const char *name; // as logged; in lower case also libvncclient's name
        Kind kind;
        Ask ask;
        DecoderMaker makeDecoder; // Pixel; null otherwise
        Outside outside;          // Pixel
        Pseudo pseudo;            // Pseudo; None otherwise
    };

    // Every row, in the order of preference.
    static const std::vector<Row> &rows();

    // The row of a received rectangle's encoding; null for one the viewer
    // does not accept (unknown, or a level).
    static const Row *find(qint32 encoding);
    // The row of a name, in any case ("tight", "CopyRect"); null for none.
    static const Row *findByName(const QString &name);
};

} // namespace SkvViewer
