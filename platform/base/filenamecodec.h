#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names on Linux are bytes, usually but not always UTF-8. Qt's own
// QFile::decodeName turns every invalid byte into U+FFFD, so such a name could
// never be opened again. These two keep every name: a byte that is not part of
// valid UTF-8 becomes the lone surrogate U+DC80 + byte (as Python's
// "surrogateescape" does), which valid UTF-8 can never produce, and encoding
// turns it back into that byte.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);

// Bytes already known to be valid UTF-8, as text. Unlike QString::fromUtf8,
// which drops a leading U+FEFF as a byte-order mark, every U+FEFF stays: in a
// name it is a character like any other.
QString DecodeValidUtf8(QByteArrayView bytes);

// How a name is shown in a list: control characters (a newline, say) and
// undecodable bytes are shown as U+FFFD; the name itself stays as it is.
QString DisplayFileName(const QString& name);
