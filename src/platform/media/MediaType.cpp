#include "MediaType.h"

namespace platform {
namespace media {

MediaType::NominalRange MediaType::effectiveRange() const
{
    if (mNominalRange != NominalRange::Unknown)
        return mNominalRange;
    return mSubtype == Subtype::RGB32 ? NominalRange::Full : NominalRange::Studio;
}

quint32 MediaType::frameBytes() const
{
    const quint64 pixels = quint64(mWidth) * mHeight;
    quint64 bytes = 0;
    switch (mSubtype) {
    case Subtype::RGB32:
        bytes = pixels * 4;
        break;
    case Subtype::NV12:
        bytes = pixels + 2 * (quint64((mWidth + 1) / 2) * ((mHeight + 1) / 2));
        break;
    default:
        return 0;
    }
    return bytes > 0xFFFFFFFFull ? 0 : quint32(bytes);
}

} // namespace media
} // namespace platform
