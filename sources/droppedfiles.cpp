#include "app/tmainform.h"

#include "platform/widgets/directorylistbox.h"
#include "platform/base/filenamecodec.h"
#include "platform/desktop/handlerguard.h"
#include "platform/base/pathparts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// The local path of a file URL, byte for byte: QUrl::toLocalFile() would turn
// bytes that are not UTF-8 into U+FFFD, and the file could not be found.
QString LocalPathOf(const QUrl& url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = DecodeFileName(bytes);
    return url.host().isEmpty() ? path : QStringLiteral("//") + url.host() + path;
}

// From the last "." of the final name to the end, letters A to Z lowered;
// empty when the name has no ".".
QString LoweredExtension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString extension = name.mid(dot);
    for (QChar& c : extension) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return extension;
}

} // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    RunHandler([&] { WMDropFiles(urls); });
}

void TMainForm::WMDropFiles(const QList<QUrl>& urls)
{
    // Only the first item counts; anything else that was dropped is ignored.
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    const QString path = LocalPathOf(urls.constFirst());
    if (LoweredExtension(path) != QLatin1String(".flv"))
        return;
    CurrentFLV = path;
    DirectoryListBox1->setDirectory(FolderPart(path));
    PlayFLV();
}
