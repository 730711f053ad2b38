/*
 * Turns the options into one ffmpeg command line, runs it and waits for the file. Picture and tone
 * come from ffmpeg's own lavfi sources, so no media is needed. The order of arguments matters:
 * ffmpeg applies options to the next input or output named, so those for the file stand between
 * the inputs and the path.
 */
#include "support/flvfixture.h"

#include <QFileInfo>
#include <QProcess>

namespace {

QStringList CodecArguments(FlvCodecs codecs)
{
    // No default, so a compiler can warn of an enumerator left out; the empty list below serves
    // only a value outside the enum.
    switch (codecs) {
    case FlvCodecs::SorensonMp3:
        return {"-c:v", "flv1", "-q:v", "5", "-c:a", "libmp3lame", "-ar", "44100", "-b:a", "64k"};
    case FlvCodecs::H264Aac:
        return {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ar", "44100", "-b:a", "64k"};
    case FlvCodecs::ScreenVideoNelly:
        return {"-c:v", "flashsv", "-c:a", "nellymoser", "-ar", "22050"};
    case FlvCodecs::SorensonAdpcm:
        return {"-c:v", "flv1", "-q:v", "5", "-c:a", "adpcm_swf", "-ar", "22050"};
    case FlvCodecs::ScreenVideoAdpcm:
        return {"-c:v", "flashsv", "-c:a", "adpcm_swf", "-ar", "22050"};
    }
    return {};
}

} // namespace

QString MakeFlvFixture(const QString& path, const FlvFixtureOptions& options, QString* errorText)
{
    const QString seconds = QString::number(options.seconds);
    QStringList arguments = {
        "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "lavfi", "-i",
        QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3")
            .arg(options.size.width()).arg(options.size.height()).arg(seconds),
        "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
    };
    arguments += CodecArguments(options.codecs);
    if (options.videoKilobits > 0)
        arguments += {"-b:v", QStringLiteral("%1k").arg(options.videoKilobits)};
    if (options.keyframeInterval > 0)
        arguments += {"-g", QString::number(options.keyframeInterval)};
    if (!options.withPicture)
        arguments += "-vn";
    if (options.keyframeIndex)
        arguments += {"-flvflags", "add_keyframe_index"};
    // The container is named outright, so the path's extension does not choose it.
    arguments += {"-shortest", "-f", options.container, path};

    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // False after 60 s, and also when ffmpeg could not be started.
    const bool finished = ffmpeg.waitForFinished(60000);
    // size() is 0 for a missing file too, so a clean exit without output still counts as failure.
    if (!finished || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0
        || QFileInfo(path).size() == 0) {
        // errorString() gives a reason when ffmpeg never ran and so printed nothing.
        if (errorText)
            *errorText = QString::fromLocal8Bit(ffmpeg.readAll()) + ffmpeg.errorString();
        return {};
    }
    return path;
}
