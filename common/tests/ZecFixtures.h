// Test helpers for the data-entry control file: value fields and blocks written from the documented layout.
#pragma once

#include "testsupport/BlockFields.h"

namespace zfx = fx;
