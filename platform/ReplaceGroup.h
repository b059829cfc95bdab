// Putting several finished files in place as one: every target replaced, or every target as it was.
#pragma once

#include "platform/File.h"

#include <QString>

#include <vector>

namespace platform {

// A finished temporary file (from CreateSiblingTemp, or from CreateHeldSiblingTemp and held by its
// writer until the group has ended) and the name it is to take.
struct ReplaceStep
{
    QString tempPath;
    QString target;
};

// Renames each temporary file over its target, in order, after flushing it to
// disk (as CommitReplace does, the replaced file's access kept). Each existing
// target is first kept under a second name (a hard link, or a copy where the
// file system has no links), so that when a later step fails every target
// renamed before it gets its earlier file back and a target that did not exist
// goes again. On failure every temporary file is removed, `error` says why and
// `failedTarget` names the target that could not be replaced. Two steps naming
// the same file are refused before anything is renamed.
bool CommitReplaceGroup(const std::vector<ReplaceStep>& steps, QString* error = nullptr,
    QString* failedTarget = nullptr, Access access = Access::Shared);

} // namespace platform
