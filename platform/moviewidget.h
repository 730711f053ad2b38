#pragma once

#include <QString>
#include <QWidget>

// The FLV movie of a player page, played by libmpv.
class MovieWidget : public QWidget {
    Q_OBJECT

public:
    // source: the page's file parameter, exactly; autoStart: play at once.
    MovieWidget(const QString& source, bool autoStart, QWidget* parent = nullptr);
    ~MovieWidget() override;

    const QString& source() const { return m_source; }
    bool autoStart() const { return m_autoStart; }

private:
    QString m_source;
    bool m_autoStart;
};
