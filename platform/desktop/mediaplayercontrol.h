#pragma once

#include <QString>

// What the desktop's media controls see of a player, and what they may ask of
// it. Times are in seconds.
class MediaPlayerControl {
public:
    enum class Status { Stopped, Paused, Playing };

    virtual ~MediaPlayerControl() = default;

    virtual Status status() const = 0;
    // Another number for each movie; 0 while there is none.
    virtual quint64 track() const = 0;
    virtual QString trackTitle() const = 0;
    virtual QString trackUrl() const = 0;
    // 0 while unknown.
    virtual double trackLength() const = 0;
    virtual double position() const = 0;
    // 0 to 1.
    virtual double volume() const = 0;
    virtual bool canPlay() const = 0;
    virtual bool canSeek() const = 0;
    // There is a movie after or before this one to go to.
    virtual bool canGoNext() const = 0;
    virtual bool canGoPrevious() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seekTo(double seconds) = 0;
    virtual void setVolume(double volume) = 0;
    // Nothing where there is no such movie.
    virtual void next() = 0;
    virtual void previous() = 0;
    // Plays an address as one opened in the player's own window. Why it is
    // refused, in a few words; empty when it plays.
    virtual QString openUri(const QString& uri) = 0;
    // Shows the player's window.
    virtual void raise() = 0;
    virtual void quit() = 0;
};
