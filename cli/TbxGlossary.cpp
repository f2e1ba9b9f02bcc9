#include "TbxGlossary.h"

#include "GlossaryFiles.h"
#include "TbxModule.h"

#include "platform/Modules.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace glossik::cli {
namespace {

struct TbxModule {
    GlossikTbxReadFileFunction readFile = nullptr;
    GlossikTbxReadBytesFunction readBytes = nullptr;
    std::string problem; // why it could not be loaded
};

// folder with relative ("../libexec/...") put after it, the ".." taken away,
// in the folder's own separators (backslashes on Windows).
std::string Beside(std::string folder, std::string_view relative)
{
    while (relative.starts_with("../")) {
        const std::size_t slash = folder.find_last_of("/\\");
        if (slash == std::string::npos || slash == 0)
            break;
        folder.resize(slash);
        relative.remove_prefix(3);
    }
    const bool backslashes =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    std::string path = folder + (backslashes ? '\\' : '/') + std::string(relative);
    if (backslashes)
        for (std::size_t i = folder.size(); i < path.size(); ++i)
            if (path[i] == '/')
                path[i] = '\\';
    return path;
}

TbxModule Load()
{
    TbxModule module;
    const std::string path = TbxModulePath();
    std::string problem;
    void* handle = path.empty() ? nullptr : platform::LoadModule(path, problem);
    if (path.empty()) {
        module.problem =
            "the program's own folder is not known, so " GLOSSIK_TBX_MODULE " cannot be found";
        return module;
    }
    if (handle) {
        auto interface = reinterpret_cast<GlossikTbxInterfaceFunction>(
            platform::ModuleFunction(handle, GLOSSIK_TBX_INTERFACE_SYMBOL, problem));
        if (interface && interface() != GLOSSIK_TBX_INTERFACE) {
            problem = "its interface is " + std::to_string(interface()) + ", not " +
                      std::to_string(GLOSSIK_TBX_INTERFACE);
        } else if (interface) {
            module.readFile = reinterpret_cast<GlossikTbxReadFileFunction>(
                platform::ModuleFunction(handle, GLOSSIK_TBX_READ_FILE_SYMBOL, problem));
            module.readBytes = reinterpret_cast<GlossikTbxReadBytesFunction>(
                platform::ModuleFunction(handle, GLOSSIK_TBX_READ_BYTES_SYMBOL, problem));
            if (module.readFile && module.readBytes)
                return module;
        }
    }
    module.readFile = nullptr;
    module.readBytes = nullptr;
    // dlerror names the file itself; once is enough.
    if (problem.starts_with(path + ": "))
        problem.erase(0, path.size() + 2);
    module.problem = "cannot load " + path + ": " + problem;
    return module;
}

// Loaded on the first TBX file, and kept for the rest.
const TbxModule& Module()
{
    static const TbxModule module = Load();
    return module;
}

// The module's entries into the search's sink. What the sink throws (no
// memory, output lost) must not unwind through the module: it is kept, the
// read stopped, and thrown again here.
struct Forward {
    EntrySink* sink = nullptr;
    std::exception_ptr failure;

    static int Entry(void* context, const char* first, std::size_t firstSize, const char* second,
                     std::size_t secondSize, const char* comment, std::size_t commentSize)
    {
        auto* forward = static_cast<Forward*>(context);
        try {
            forward->sink->Add(std::string_view(first, firstSize),
                               std::string_view(second, secondSize),
                               std::string_view(comment, commentSize));
            return 1;
        } catch (...) {
            forward->failure = std::current_exception();
            return 0;
        }
    }
};

} // namespace

std::string TbxModulePath()
{
    const std::string folder = platform::ProgramFolder();
    return folder.empty() ? std::string() : Beside(folder, GLOSSIK_TBX_MODULE);
}

namespace {

// The module's reading of one TBX glossary, as an EntryProducer: the file
// again at each call, or the bytes of standard input held whole.
class TbxProducer {
public:
    TbxProducer(const std::string& file, bool standardInput, const std::string& languages,
                std::string& reason)
        : file_(file), standardInput_(standardInput), reason_(reason)
    {
        const std::size_t comma = languages.find(',');
        if (comma != std::string::npos) {
            first_ = languages.substr(0, comma);
            second_ = languages.substr(comma + 1);
        }
        if (standardInput)
            bytes_ = StandardInputBytes();
    }

    // CannotOpen with errno set; ReadError with reason set.
    LoadStatus operator()(EntrySink& sink)
    {
        const TbxModule& module = Module();
        if (!module.readFile) {
            reason_ = "this build cannot read TBX: " + module.problem;
            return LoadStatus::ReadError;
        }
        if (standardInput_ && std::ferror(stdin))
            return LoadStatus::ReadError;
        char reasonText[1024] = "";
        int openError = 0;
        Forward forward{&sink, {}};
        const GlossikTbxRequest request{first_.c_str(), second_.c_str(), &Forward::Entry,
                                        &forward,       reasonText,      sizeof reasonText,
                                        &openError};
        const int result = standardInput_ ? module.readBytes(bytes_.data(), bytes_.size(), &request)
                                          : module.readFile(file_.c_str(), &request);
        if (forward.failure)
            std::rethrow_exception(forward.failure);
        switch (result) {
        case GLOSSIK_TBX_LOADED:
            return LoadStatus::Loaded;
        case GLOSSIK_TBX_CANNOT_OPEN:
            errno = openError;
            return LoadStatus::CannotOpen;
        default:
            reason_ = reasonText[0] ? reasonText : "the TBX reader stopped";
            return LoadStatus::ReadError;
        }
    }

private:
    std::string file_;
    bool standardInput_;
    std::string& reason_;
    std::string first_, second_, bytes_;
};

} // namespace

LoadStatus SearchTbxGlossary(const std::string& file, bool standardInput,
                             const std::string& languages, SearchState& state,
                             const EntryHitReceiver& receiver, SearchTextHook textFor,
                             std::string& reason)
{
    TbxProducer producer(file, standardInput, languages, reason);
    int openError = 0;
    const EntryProducer produce = [&](EntrySink& sink) {
        const LoadStatus status = producer(sink);
        openError = errno;
        return status;
    };
    const LoadStatus status =
        SearchEntryStream(TextEncoding::Utf8, produce, state, receiver, textFor);
    if (status == LoadStatus::CannotOpen)
        errno = openError;
    return status;
}

LoadStatus ReadTbxEntries(const std::string& file, bool standardInput, const std::string& languages,
                          EntryTable& table, std::string& reason)
{
    table.Clear(TextEncoding::Utf8);
    TbxProducer producer(file, standardInput, languages, reason);
    return producer(table);
}

} // namespace glossik::cli
