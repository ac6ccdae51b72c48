/*
 * Maps errno values and FFmpeg error codes onto the HRESULT-style Result codes, and registers a
 * text for each of those codes with platform::registerResultText. The mapping is lossy: several
 * inputs share one code, and anything not recognised becomes kFail.
 */
#include "MediaResult.h"

#include "platform/system/SystemErrorText.h"

#include <QString>

#include <cerrno>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
}

namespace platform {
namespace media {

void registerResultTexts()
{
    static std::once_flag once;
    // std::call_once runs the registration exactly once across threads, and callers arriving while
    // it runs wait until it finishes.
    std::call_once(once, [] {
        const struct
        {
            Result code;
            const char *text;
        } texts[] = {
            {kPending, "The data necessary to complete this operation is not yet available."},
            {kNotImplemented, "Not implemented"},
            {kPointer, "Invalid pointer"},
            {kFail, "Unspecified error"},
            {kUnexpected, "Catastrophic failure"},
            {kFileNotFound, "The system cannot find the file specified."},
            {kPathNotFound, "The system cannot find the path specified."},
            {kAccessDenied, "Access is denied."},
            {kOutOfMemory, "Not enough memory resources are available to complete this operation."},
            {kWriteProtected, "The media is write protected."},
            {kInvalidArg, "The parameter is incorrect."},
            {kDiskFull, "There is not enough space on the disk."},
            {kNotFound, "Element not found."},
            {kBufferTooSmall, "The buffer was too small to carry out the requested action."},
            {kInvalidRequest, "The request is invalid in the current state."},
            {kInvalidStreamNumber, "The stream number provided was invalid."},
            {kInvalidMediaType, "The data specified for the media type is invalid, inconsistent, or not supported by this object."},
            {kNotAccepting, "The callee is currently not accepting further input."},
            {kUnsupportedByteStreamType, "The byte stream type of the given URL is unsupported."},
            {kPlatformNotInitialized, "Platform not initialized. Please call MFStartup()."},
            {kNoSampleTimestamp, "The sample does not have a time stamp."},
            {kNoSampleDuration, "The sample does not have a duration."},
            {kNoSamplesProcessed, "No samples were processed by the sink."},
            {kCodecNotFound, "A suitable transform was not found to encode or decode the content."},
            {kTransformTypeNotSet, "A valid type has not been set for this stream or a stream that it depends on."},
            {kNeedMoreInput, "The transform cannot produce output until it gets more input samples."},
        };
        for (const auto &entry : texts)
            platform::registerResultText(entry.code, QString::fromLatin1(entry.text));
    });
}

Result resultFromErrno(int error)
{
    switch (error) {
    case 0:
        return kOk;
    // A missing file or directory maps to kPathNotFound, as do the name errors below, so this
    // function never returns kFileNotFound.
    case ENOENT:
        return kPathNotFound;
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
        return kPathNotFound;
    case EACCES:
    case EPERM:
        return kAccessDenied;
    case EROFS:
        return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case ENOMEM:
        return kOutOfMemory;
    case EINVAL:
        return kInvalidArg;
    // Any errno value not listed becomes kFail.
    default:
        return kFail;
    }
}

Result resultFromAvError(int averror)
{
    // Zero and positive returns count as success, since FFmpeg reports errors only as negative
    // values.
    if (averror >= 0)
        return kOk;
    if (averror == AVERROR(ENOMEM))
        return kOutOfMemory;
    if (averror == AVERROR_ENCODER_NOT_FOUND)
        return kCodecNotFound;
    // A missing protocol or muxer means the output URL or container format cannot be handled,
    // reported as an unsupported byte stream type.
    if (averror == AVERROR_PROTOCOL_NOT_FOUND || averror == AVERROR_MUXER_NOT_FOUND)
        return kUnsupportedByteStreamType;
    if (averror == AVERROR(EINVAL))
        return kInvalidArg;
    // FFmpeg's own codes are MKTAG values, errno values are small.
    if (-averror < 4096)
        return resultFromErrno(-averror);
    return kFail;
}

} // namespace media
} // namespace platform
