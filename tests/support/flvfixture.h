#pragma once

#include <QSize>
#include <QString>

// The video and audio codecs FLV files really carry.
enum class FlvCodecs {
    SorensonMp3,      // Sorenson H.263 + MP3
    H264Aac,          // H.264 + AAC
    ScreenVideoNelly, // Flash Screen Video + Nellymoser
    SorensonAdpcm,    // Sorenson H.263 + Flash ADPCM
    ScreenVideoAdpcm, // Flash Screen Video + Flash ADPCM
};

struct FlvFixtureOptions {
    FlvCodecs codecs = FlvCodecs::SorensonMp3;
    double seconds = 1.5;
    QSize size = {320, 240};
    // ffmpeg's name of the container written: "mp4" or "f4v" give ISO media.
    QString container = QStringLiteral("flv");
    bool withPicture = true;
    // The picture's bit rate in kbit/s; 0 leaves it to the encoder.
    int videoKilobits = 0;
    // An FLV with the keyframe index (times and file positions) in its
    // metadata, which ffmpeg leaves out unless asked.
    bool keyframeIndex = false;
    // Frames from one keyframe to the next at most; 0 leaves it to the encoder.
    int keyframeInterval = 0;
};

// Makes a short FLV of ffmpeg's moving test picture with a tone at path.
// Returns an empty string when ffmpeg failed, with its output in *errorText.
QString MakeFlvFixture(const QString& path, const FlvFixtureOptions& options = {}, QString* errorText = nullptr);
