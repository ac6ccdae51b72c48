#pragma once

#include <QtGlobal>

namespace platform {
namespace media {

// Outcome of a media call, HRESULT-style: 0 is success, negative values are
// failures whose texts are registered with platform::systemErrorText.
using Result = qint32;

constexpr Result toResult(quint32 code) { return Result(code); }

constexpr Result kOk = 0;
constexpr Result kPending = toResult(0x8000000A);            // E_PENDING
constexpr Result kNotImplemented = toResult(0x80004001);     // E_NOTIMPL
constexpr Result kPointer = toResult(0x80004003);            // E_POINTER
constexpr Result kFail = toResult(0x80004005);               // E_FAIL
constexpr Result kUnexpected = toResult(0x8000FFFF);         // E_UNEXPECTED
constexpr Result kFileNotFound = toResult(0x80070002);
constexpr Result kPathNotFound = toResult(0x80070003);
constexpr Result kAccessDenied = toResult(0x80070005);
constexpr Result kOutOfMemory = toResult(0x8007000E);
constexpr Result kWriteProtected = toResult(0x80070013);
constexpr Result kInvalidArg = toResult(0x80070057);
constexpr Result kDiskFull = toResult(0x80070070);
constexpr Result kNotFound = toResult(0x80070490);           // element not found
constexpr Result kBufferTooSmall = toResult(0xC00D36B1);
constexpr Result kInvalidRequest = toResult(0xC00D36B2);
constexpr Result kInvalidStreamNumber = toResult(0xC00D36B3);
constexpr Result kInvalidMediaType = toResult(0xC00D36B4);
constexpr Result kNotAccepting = toResult(0xC00D36B5);
constexpr Result kUnsupportedByteStreamType = toResult(0xC00D36C4);
constexpr Result kPlatformNotInitialized = toResult(0xC00D36E2);
constexpr Result kNoSampleTimestamp = toResult(0xC00D36E8);
constexpr Result kNoSampleDuration = toResult(0xC00D36E9);
constexpr Result kNoSamplesProcessed = toResult(0xC00D4A44);
constexpr Result kCodecNotFound = toResult(0xC00D5212);
constexpr Result kTransformTypeNotSet = toResult(0xC00D6D60);
constexpr Result kNeedMoreInput = toResult(0xC00D6D72);

constexpr bool failed(Result r) { return r < 0; }
constexpr bool succeeded(Result r) { return r >= 0; }

// Registers the texts of the codes above with platform::systemErrorText.
// Idempotent and thread-safe; startup() calls it, so does the recorder
// before it reports a failure.
void registerResultTexts();

// The result code for an errno value met while writing a file.
Result resultFromErrno(int error);

// The result code for a negative FFmpeg error code.
Result resultFromAvError(int averror);

} // namespace media
} // namespace platform
