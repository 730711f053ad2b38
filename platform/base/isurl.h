#pragma once

#include <QString>

// A URL is a text that starts with a scheme followed by "://".
bool IsUrl(const QString& text);
