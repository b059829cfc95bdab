// AddressSanitizer defaults of the whole-document fuzz targets. Include from exactly one file of a
// target (it defines the function the sanitizer asks for its defaults); ASAN_OPTIONS still overrides.
#pragma once

// Each input of these targets opens, saves and reopens a whole document, making and freeing thousands
// of small blocks. With the default quarantine (256 MB) no freed block is reused for hundreds of
// inputs, so nearly every allocation is fresh memory: page faults, page clearing and refilling the
// allocator's caches cost about as much as the document's own work. These targets free 0.05 to 0.6 MB
// per input on average (their corpora, counted with an allocator hook), so a 16 MB quarantine still
// keeps a freed block unused for the rest of its input and dozens of inputs after: a use after free
// is caught as before.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
