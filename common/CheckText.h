// The display text of a check-all group's whole answer.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

// One digit per part, as the interview screen records a check list; a part value beyond one digit makes
// the parts' values joined by ",".
QString ChecksText(const std::vector<LONG>& values);
// The texts of the part values a group's display text holds, read from either form: files of earlier
// data-entry sessions hold the comma-joined one.
QStringList ChecksOfText(const QString& strText, int nParts);
