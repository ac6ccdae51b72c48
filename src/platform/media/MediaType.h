#pragma once

#include <QtGlobal>

namespace platform {
namespace media {

// A media type: what a stream or a transform carries. A plain value; unset
// items keep their "unknown" value.
class MediaType
{
public:
    enum class Major { Unknown, Video };
    enum class Subtype { Unknown, H264, NV12, RGB32 };
    // Values as the platform numbers them.
    enum class Interlace { Unknown = 0, Progressive = 2 };
    enum class NominalRange { Unknown = 0, Full = 1 /* 0 to 255 */, Studio = 2 /* 16 to 235 */ };

    Major major() const { return mMajor; }
    void setMajor(Major major) { mMajor = major; }
    Subtype subtype() const { return mSubtype; }
    void setSubtype(Subtype subtype) { mSubtype = subtype; }
    Interlace interlace() const { return mInterlace; }
    void setInterlace(Interlace mode) { mInterlace = mode; }
    NominalRange nominalRange() const { return mNominalRange; }
    void setNominalRange(NominalRange range) { mNominalRange = range; }

    quint32 width() const { return mWidth; }
    quint32 height() const { return mHeight; }
    void setFrameSize(quint32 width, quint32 height)
    {
        mWidth = width;
        mHeight = height;
    }

    quint32 frameRateNumerator() const { return mRateNum; }
    quint32 frameRateDenominator() const { return mRateDen; }
    void setFrameRate(quint32 numerator, quint32 denominator)
    {
        mRateNum = numerator;
        mRateDen = denominator;
    }

    // Bits per second; 0 when not set.
    quint32 averageBitRate() const { return mBitRate; }
    void setAverageBitRate(quint32 bitsPerSecond) { mBitRate = bitsPerSecond; }

    // The range the samples of this type use: YUV types without a stated
    // range are studio range, RGB types full range.
    NominalRange effectiveRange() const;

    // Bytes of one frame of a raw subtype (RGB32, NV12); 0 otherwise or when
    // the size is not set or too large.
    quint32 frameBytes() const;

private:
    Major mMajor = Major::Unknown;
    Subtype mSubtype = Subtype::Unknown;
    Interlace mInterlace = Interlace::Unknown;
    NominalRange mNominalRange = NominalRange::Unknown;
    quint32 mWidth = 0;
    quint32 mHeight = 0;
    quint32 mRateNum = 0;
    quint32 mRateDen = 0;
    quint32 mBitRate = 0;
};

} // namespace media
} // namespace platform
