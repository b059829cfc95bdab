// AddressSanitizer defaults of the whole-document fuzz targets. Include from exactly one file of a
// target (it defines the function the sanitizer asks for its defaults); ASAN_OPTIONS still overrides.
#pragma once

// Each input of these targets opens, saves and reopens a whole document, making and freeing thousands
// of small blocks. With the default quarantine (256 MB) no freed block is reused for a long time, so
// every allocation is fresh memory: page faults and page clearing cost as much as the document's own
// work. A quarantine of 16 MB still holds every block freed during one input (a few MB at most), so a
// use after free within an input is still caught.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
