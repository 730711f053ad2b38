#pragma once

#include <QString>
#include <QStringList>

// Runs a tool (ffmpeg, openssl) in folder and waits for it, at most five
// minutes; false, with what it printed on the error output, when it failed.
bool RunTool(const QString& program, const QStringList& arguments, const QString& folder = QString());

// A certificate authority named authority and a certificate for 127.0.0.1 it
// signed, as ca.pem, server.pem and server.key in folder.
bool MakeCertificates(const QString& folder, const QString& authority);
