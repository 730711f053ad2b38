#include "platform/base/commandline.h"

#include "platform/base/atomicfile.h"
#include "platform/base/filenamecodec.h"

#include <QCoreApplication>

QString CommandLineArgument(int index)
{
    // Qt's own argument list has already turned stray bytes into U+FFFD.
    QByteArray bytes;
    if (!ReadWholeFile(QStringLiteral("/proc/self/cmdline"), bytes))
        return QCoreApplication::arguments().value(index);
    const QList<QByteArray> arguments = bytes.split('\0');
    return index < arguments.size() - 1 ? DecodeFileName(arguments.at(index)) : QString();
}
