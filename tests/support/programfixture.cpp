/*
 * Makes the folder or fails the test with the reason; qFail() only records the failure, so callers
 * must return on false.
 */
#include "support/programfixture.h"

#include <QDir>

bool MakeTemporaryFolder(std::unique_ptr<QTemporaryDir>& folder)
{
    folder = std::make_unique<QTemporaryDir>();
    if (folder->isValid())
        return true;
    const QString why = QStringLiteral("no temporary folder could be made in %1: %2")
                            .arg(QDir::tempPath(), folder->errorString());
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return false;
}
