// CTagRemover: removal of the web service's formatting tags from a text.
#include "warehouse/TagRemover.h"

#include <QStringView>

#include <array>

namespace {

// Only these exact spellings are markup: anything else that looks like a tag may be
// an answer a respondent typed, and stays.
constexpr std::array<QStringView, 7> kTags = {
    u"<strong>",
    u"</strong>",
    u"<em>",
    u"</em>",
    u"<span class=\"uline\">",
    u"</span>",
    u"<br />",
};

} // namespace

QString CTagRemover::HTMLToPlain(const QString& strText)
{
    QString out;
    out.reserve(strText.size());
    const QStringView text(strText);
    qsizetype i = 0;
    while (i < text.size()) {
        bool bTag = false;
        if (text[i] == u'<') {
            const QStringView rest = text.mid(i);
            for (const QStringView tag : kTags) {
                if (rest.startsWith(tag, Qt::CaseSensitive)) {
                    i += tag.size();
                    bTag = true;
                    break;
                }
            }
        }
        if (!bTag) {
            out += text[i];
            ++i;
        }
    }
    return out;
}
