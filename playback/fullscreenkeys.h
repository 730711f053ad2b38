#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class QKeyEvent;

// Which key releases close the full-screen window. Only a key pressed and
// released while the window shows counts: the key that answered the question
// before it opened does not, a release with Alt held is a system key-up, and
// holding a key down is no release. X reports a held key as releases and
// presses; Qt marks them as auto-repeat only when the press has already
// arrived, so a release closes the window only if no press of the same key
// follows at once.
class FullScreenKeys : public QObject {
    Q_OBJECT

public:
    // How long a release waits for the press that would make it a repeat.
    static constexpr int RepeatGraceMs = 50;

    explicit FullScreenKeys(QObject* parent = nullptr);

    // The window shows: keys already down were pressed before it.
    void reset();
    // A key press or release seen while the window shows; true when the event
    // is the key-up that closes the window and is not to be delivered.
    bool handle(const QKeyEvent& event);
    // True while the last releases may still prove to be a held key's
    // repeats: a close is pending, or a press now would count as a repeat.
    bool awaitingRepeat() const;

signals:
    void closeRequested();

private:
    static int keyOf(const QKeyEvent& event);
    bool pressed(int key);
    bool released(int key);

    QSet<int> m_down;
    // When each key was last released, to tell a repeat's press.
    QHash<int, qint64> m_releasedAt;
    QElapsedTimer m_clock;
    QTimer m_pendingClose;
    int m_pendingKey = 0;
};
