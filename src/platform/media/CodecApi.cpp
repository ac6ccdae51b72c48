/*
 * Holds an encoder's rate-control mode and quality, checking each value when it is set and
 * refusing every change with kInvalidRequest after lock().
 */
#include "CodecApi.h"

namespace platform {
namespace media {

Result CodecApi::setValue(Property property, quint32 value)
{
    if (mLocked)
        return kInvalidRequest;
    switch (property) {
    case Property::RateControlMode:
        if (value > kQualityVbr)
            return kInvalidArg;
        mRateControlMode = value;
        return kOk;
    case Property::Quality:
        if (value > 100)
            return kInvalidArg;
        mQuality = value;
        return kOk;
    }
    return kInvalidArg;
}

Result CodecApi::getValue(Property property, quint32 *value) const
{
    if (!value)
        return kPointer;
    switch (property) {
    case Property::RateControlMode:
        *value = mRateControlMode;
        return kOk;
    case Property::Quality:
        *value = mQuality;
        return kOk;
    }
    return kInvalidArg;
}

double CodecApi::crfForQuality(quint32 quality)
{
    const double q = quality > 100 ? 100.0 : double(quality);
    // For example, 75 gives 51 - 28 = 23, 100 gives about 13.7 and 0 gives 51; values above 100
    // are clamped to 100 first.
    return 51.0 - q * 28.0 / 75.0;
}

} // namespace media
} // namespace platform
