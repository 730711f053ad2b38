#pragma once

#include "platform/desktop/dialogs.h"

#include <QList>
#include <QString>

// Stands in for the message boxes while installed: keeps every box shown and
// answers questions from a queue (Yes when the queue is empty).
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Message, Question, Error };
    struct Box {
        Kind kind;
        QString text;
    };

    RecordingDialogs();
    ~RecordingDialogs() override;

    void message(const QString& text) override;
    bool question(const QString& text) override;
    void error(const QString& text) override;

    void answerNext(bool yes) { m_answers.append(yes); }
    const QList<Box>& boxes() const { return m_boxes; }
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    void clear() { m_boxes.clear(); }

private:
    QList<Box> m_boxes;
    QList<bool> m_answers;
};
