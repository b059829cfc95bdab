// Defaults a fuzz target gives libFuzzer's command line before it is read.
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
