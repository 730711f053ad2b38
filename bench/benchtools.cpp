/*
 * Runs outside tools to completion and, through them, makes short-lived certificates for a local
 * HTTPS server.
 */
#include "benchtools.h"

#include <QFile>
#include <QProcess>

#include <cstdio>

bool RunTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // The wait also fails when the tool never started. The exit code means something only after a
    // normal exit, hence the order.
    const bool done = tool.waitForFinished(300000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!done)
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), tool.readAll().constData());
    return done;
}

bool MakeCertificates(const QString& folder, const QString& authority)
{
    QFile extensions(folder + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    // Clients check an IP address against this extension, not against the common name.
    extensions.write("subjectAltName=IP:127.0.0.1\n");
    extensions.close();
    // The order matters: the last command signs the second's request with the first's key, and a
    // failure skips the rest.
    return RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + authority,
                               "-keyout", "ca.key", "-out", "ca.pem"}, folder)
        && RunTool("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key",
                               "-out", "server.csr"}, folder)
        && RunTool("openssl", {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                               "-days", "2", "-extfile", "server.ext", "-out", "server.pem"}, folder);
}
