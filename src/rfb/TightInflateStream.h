#pragma once

#include <zlib.h>

// One of Tight's four persistent zlib streams: started when a block first
// needs it, ended by a reset bit of the server or with its owner.
class TightInflateStream
{
public:
    TightInflateStream() = default;
    ~TightInflateStream() { end(); }
    TightInflateStream(const TightInflateStream &) = delete;
    TightInflateStream &operator=(const TightInflateStream &) = delete;

    bool isActive() const { return mActive; }

    // Starts the stream unless it runs: Z_OK, or inflateInit's result.
    int start()
    {
        if (mActive)
            return Z_OK;
        mStream = z_stream();
        const int result = inflateInit(&mStream);
        mActive = result == Z_OK;
        return result;
    }

    // Ends the stream if it runs: Z_OK, or inflateEnd's result. The stream
    // is inactive afterwards either way.
    int end()
    {
        if (!mActive)
            return Z_OK;
        mActive = false;
        return inflateEnd(&mStream);
    }

    z_stream &stream() { return mStream; }
    // zlib's text for the last failure, or null.
    const char *message() const { return mStream.msg; }

private:
    z_stream mStream = z_stream();
    bool mActive = false;
};
