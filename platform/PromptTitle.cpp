// The title of the prompt service's boxes, per thread.
#include "platform/PromptTitle.h"

namespace platform {

namespace {

thread_local QString t_strTitle;

} // namespace

QString PromptTitle()
{
    return t_strTitle;
}

ScopedPromptTitle::ScopedPromptTitle(const QString& strTitle)
    : m_strPrevious(t_strTitle)
{
    t_strTitle = strTitle;
}

ScopedPromptTitle::~ScopedPromptTitle()
{
    t_strTitle = m_strPrevious;
}

} // namespace platform
