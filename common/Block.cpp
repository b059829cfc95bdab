// CBlock and CBlockSecure: tagged fields, blocks in files, the recovery scan.
#include "common/Block.h"
