// The linked-documents list's test of an address: a HEAD request with a short time limit.
#pragma once

#include <QUrl>

namespace buildlink {
// Milliseconds a linked address has to answer.
inline constexpr int kTimeoutMs = 5000;
// True when an http or https address answers a HEAD request with a status
// below 400 within the time limit; any other address is never requested.
bool Reachable(const QUrl& url, int timeoutMs = kTimeoutMs);
} // namespace buildlink
