// Defaults a fuzz target gives libFuzzer's command line and AddressSanitizer before either reads its own.
#pragma once

#include <cstring>
#include <vector>

namespace fuzzdefaults {

// Entropic scheduling (libFuzzer's default) looks every feature a run reaches up among the rarest
// ones; for a target whose runs reach thousands of features that costs as much as the run itself,
// and turning it off doubles the runs per second or more. Unless the command line chooses, it is off.
// Call from LLVMFuzzerInitialize before anything keeps a reference to argc or argv.
inline void EntropicOffUnlessChosen(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-entropic=", 10) == 0)
            return;
    }
    static char flag[] = "-entropic=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, flag);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

} // namespace fuzzdefaults

// AddressSanitizer keeps freed memory out of use for a while (its quarantine, 256 MB unless told)
// so that a late use of it is caught. A small whole-document input makes a few hundred
// allocations of a few hundred KB in all, so the default quarantine makes nearly every allocation
// fresh memory (a page fault, and the allocator's fill of the first bytes); 16 MB still holds the
// frees of dozens of such inputs. Nor does the allocator hand free pages back to the system every few
// seconds: each time costs a flush of every core's address cache, and the pages are soon faulted
// in again. ASAN_OPTIONS on the command line still chooses.
#define FUZZ_ASAN_DEFAULTS()                                                                                 \
    extern "C" const char* __asan_default_options()                                                          \
    {                                                                                                        \
        return "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";                               \
    }
