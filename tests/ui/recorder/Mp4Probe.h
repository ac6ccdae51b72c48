#pragma once

#include <QImage>
#include <QString>

// What a test needs to know about a written video file, read back with
// libavformat and libavcodec.
struct Mp4Probe
{
    bool opened = false;
    QString container;   // demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    QString codec;       // "h264"
    int width = 0;
    int height = 0;
    int packets = 0;     // encoded frames in the file
    double fps = 0;      // average frame rate
    double duration = 0; // stream duration in seconds
    QImage firstFrame;   // decoded, RGB32

    static Mp4Probe read(const QString &path);
};
