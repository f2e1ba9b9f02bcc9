#pragma once
// The TBX reader as a loadable module (glossik-tbx): the companion loads it
// only when a TBX glossary is searched, so that every other look-up starts
// without Qt. Only C crosses this line, plain pointers, lengths and
// callbacks: the companion carries its own C++ runtime, the module shares
// Qt's, and neither may see the other's objects or exceptions.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a function below changes its form; the companion refuses
// a module that answers another number.
#define GLOSSIK_TBX_INTERFACE 1

// What a read ended in.
#define GLOSSIK_TBX_LOADED 0
#define GLOSSIK_TBX_CANNOT_OPEN 1 // *errorNumber holds errno
#define GLOSSIK_TBX_READ_ERROR 2  // reason holds what is wrong
#define GLOSSIK_TBX_STOPPED 3     // the entry callback asked to stop

// One entry in UTF-8; the bytes hold only for the call. Returns nonzero to
// go on, 0 to stop the read.
typedef int (*GlossikTbxEntry)(void* context, const char* first, size_t firstSize,
                               const char* second, size_t secondSize, const char* comment,
                               size_t commentSize);

// Where the languages are named (NUL-terminated, empty for the file's own):
// the entry pairs terms in first with terms in second. reason gets a
// NUL-terminated message of at most reasonSize bytes.
typedef struct GlossikTbxRequest {
    const char* firstLanguage;
    const char* secondLanguage;
    GlossikTbxEntry entry;
    void* context;
    char* reason;
    size_t reasonSize;
    int* errorNumber;
} GlossikTbxRequest;

typedef int (*GlossikTbxInterfaceFunction)(void);
typedef int (*GlossikTbxReadFileFunction)(const char* name, const GlossikTbxRequest* request);
typedef int (*GlossikTbxReadBytesFunction)(const char* bytes, size_t size,
                                           const GlossikTbxRequest* request);

#define GLOSSIK_TBX_INTERFACE_SYMBOL "glossik_tbx_interface"
#define GLOSSIK_TBX_READ_FILE_SYMBOL "glossik_tbx_read_file"
#define GLOSSIK_TBX_READ_BYTES_SYMBOL "glossik_tbx_read_bytes"

#ifdef __cplusplus
}
#endif
