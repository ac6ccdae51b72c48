#pragma once

#include "platform/media/MediaResult.h"

namespace platform {
namespace media {

// The settings of a stream's encoder, set before writing begins.
class CodecApi
{
public:
    enum class Property { RateControlMode, Quality };

    // Rate-control modes as the platform numbers them.
    enum RateControlMode : quint32 {
        kConstantBitRate = 0,
        kPeakConstrainedVbr = 1,
        kUnconstrainedVbr = 2,
        kQualityVbr = 3,
    };

    Result setValue(Property property, quint32 value);
    Result getValue(Property property, quint32 *value) const;

    // Once writing has begun the settings are fixed.
    void lock() { mLocked = true; }

    // x264's constant rate factor for a quality of 0 (worst) to 100 (best):
    // linear, with 75 giving x264's default of 23.
    static double crfForQuality(quint32 quality);

private:
    quint32 mRateControlMode = kUnconstrainedVbr;
    quint32 mQuality = 75;
    bool mLocked = false;
};

} // namespace media
} // namespace platform
