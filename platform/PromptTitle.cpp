// The title of the prompt service's boxes and whether they preselect the safe answer, per thread.
#include "platform/PromptTitle.h"

namespace platform {

namespace {

thread_local QString t_strTitle;
thread_local bool t_bSafeDefault = false;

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

bool PromptSafeDefault()
{
    return t_bSafeDefault;
}

ScopedSafeDefault::ScopedSafeDefault()
    : m_bPrevious(t_bSafeDefault)
{
    t_bSafeDefault = true;
}

ScopedSafeDefault::~ScopedSafeDefault()
{
    t_bSafeDefault = m_bPrevious;
}

} // namespace platform
