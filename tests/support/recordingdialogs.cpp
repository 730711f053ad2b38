/*
 * Installs itself as the program's dialogs while it lives and keeps the boxes of all three kinds
 * in one list, in the order shown.
 */
#include "support/recordingdialogs.h"

RecordingDialogs::RecordingDialogs()
{
    SetDialogs(this);
}

RecordingDialogs::~RecordingDialogs()
{
    // Sets nullptr, not what was installed before, so the end of one recorder does not bring back
    // another.
    SetDialogs(nullptr);
}

void RecordingDialogs::message(const QString& text)
{
    m_boxes.append({Kind::Message, text});
}

bool RecordingDialogs::question(const QString& text)
{
    m_boxes.append({Kind::Question, text});
    // Oldest answer first: after answerNext(false) one question gets No and the next Yes.
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}

void RecordingDialogs::error(const QString& text)
{
    m_boxes.append({Kind::Error, text});
}

QStringList RecordingDialogs::texts() const
{
    QStringList result;
    for (const Box& box : m_boxes)
        result.append(box.text);
    return result;
}

QStringList RecordingDialogs::texts(Kind kind) const
{
    QStringList result;
    for (const Box& box : m_boxes) {
        if (box.kind == kind)
            result.append(box.text);
    }
    return result;
}
