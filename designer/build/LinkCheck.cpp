// buildlink::Reachable over the platform's http service.
#include "designer/build/LinkCheck.h"

#include "platform/Http.h"

namespace buildlink {

bool Reachable(const QUrl& url, int timeoutMs)
{
    const QString strScheme = url.scheme().toLower();
    if (strScheme != QLatin1String("http") && strScheme != QLatin1String("https"))
        return false;
    const int nStatus = platform::http::HeadStatus(url, timeoutMs);
    return nStatus >= 200 && nStatus < 400;
}

} // namespace buildlink
