/*
 * Shows a second widget on the same source and turns the event loop until it has both drawn and
 * reached the position; the twin is gone on return.
 */
#include "support/playingtwin.h"

#include "platform/movie/moviewidget.h"

#include <QtTest>

bool WaitForPlayingTwin(const QString& source, double seconds, int timeoutMs)
{
    MovieWidget twin(std::make_unique<MoviePlayer>(source, true));
    twin.resize(200, 150);
    twin.show();
    return QTest::qWaitFor([&] { return twin.framesRendered() > 0 && twin.position() >= seconds; }, timeoutMs);
}
