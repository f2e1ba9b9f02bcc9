// The module's side of TbxModule.h: the reader's entries handed to a C
// callback. Nothing thrown here leaves a function of the interface.

#include "TbxModule.h"
#include "TbxReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#define GLOSSIK_TBX_EXPORT extern "C" __attribute__((visibility("default")))

namespace glossik::formats {
namespace {

// Stands for the reader's end of the read: an entry the callback refused.
struct Refused {};

// Forwards each entry as pointers with lengths, since the views need not end in a zero byte. A
// zero result from the callback is thrown as Refused, which unwinds the reader and is caught in
// Run.
class CallbackSink final : public EntrySink {
public:
    explicit CallbackSink(const GlossikTbxRequest& request) : request_(request) {}

    void Add(std::string_view first, std::string_view second, std::string_view comment) override
    {
        if (!request_.entry(request_.context, first.data(), first.size(), second.data(),
                            second.size(), comment.data(), comment.size()))
            throw Refused{};
    }

private:
    const GlossikTbxRequest& request_;
};

// Copies at most reasonSize - 1 bytes and ends them with a zero: a buffer of 4 receives "out" from
// "out of memory". Without a buffer the text is dropped.
void SetReason(const GlossikTbxRequest& request, const std::string& text)
{
    if (!request.reason || request.reasonSize == 0)
        return;
    const std::size_t size = std::min(text.size(), request.reasonSize - 1);
    std::memcpy(request.reason, text.data(), size);
    request.reason[size] = '\0';
}

// Shared frame of both read functions: checks the request, clears its outputs so that nothing from
// an earlier call remains, and turns the reader's status or exception into a result code.
template <typename Read> int Run(const GlossikTbxRequest* request, Read read)
{
    if (!request || !request->entry)
        return GLOSSIK_TBX_READ_ERROR;
    SetReason(*request, std::string());
    if (request->errorNumber)
        *request->errorNumber = 0;
    TbxLanguages languages;
    try {
        languages.first = request->firstLanguage ? request->firstLanguage : "";
        languages.second = request->secondLanguage ? request->secondLanguage : "";
        CallbackSink sink(*request);
        std::string error;
        // Cleared so that a value found after the read was set during it.
        errno = 0;
        switch (read(languages, sink, error)) {
        case LoadStatus::Loaded:
            return GLOSSIK_TBX_LOADED;
        case LoadStatus::CannotOpen:
            if (request->errorNumber)
                *request->errorNumber = errno;
            return GLOSSIK_TBX_CANNOT_OPEN;
        default:
            // The reader's own text comes first; errno describes the failure only when there is
            // none.
            SetReason(*request, error.empty() ? std::string(std::strerror(errno)) : error);
            return GLOSSIK_TBX_READ_ERROR;
        }
    } catch (const Refused&) {
        // A refusal is the caller's own decision, so it leaves no reason text. This handler must
        // stay ahead of the catch-all, which would report it as a failure.
        return GLOSSIK_TBX_STOPPED;
    } catch (const std::bad_alloc&) {
        SetReason(*request, "out of memory");
    } catch (...) {
        SetReason(*request, "the TBX reader failed");
    }
    return GLOSSIK_TBX_READ_ERROR;
}

} // namespace
} // namespace glossik::formats

using glossik::EntrySink;
using namespace glossik::formats;

GLOSSIK_TBX_EXPORT int glossik_tbx_interface(void)
{
    return GLOSSIK_TBX_INTERFACE;
}

GLOSSIK_TBX_EXPORT int glossik_tbx_read_file(const char* name, const GlossikTbxRequest* request)
{
    // A null name becomes an empty one, because a std::string or view cannot be built from a null
    // pointer.
    return Run(request, [name](const TbxLanguages& languages, EntrySink& sink, std::string& error) {
        return ReadTbxFile(name ? name : "", languages, sink, error);
    });
}

GLOSSIK_TBX_EXPORT int glossik_tbx_read_bytes(const char* bytes, std::size_t size,
                                              const GlossikTbxRequest* request)
{
    return Run(request,
               [bytes, size](const TbxLanguages& languages, EntrySink& sink, std::string& error) {
                   // Null bytes count as empty input whatever size says, so a null pointer is
                   // never paired with a length.
                   return ReadTbxBytes(std::string_view(bytes ? bytes : "", bytes ? size : 0),
                                       languages, sink, error);
               });
}
