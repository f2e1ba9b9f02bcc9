/*
 * Reads TBX glossaries through a module loaded at run time, and turns its C-style calls and
 * results into the search's own sink and LoadStatus. TbxReader returns a function that
 * SearchGlossaries may call once for each pass. The first call loads the module and checks its
 * interface number before its read functions are looked up. Entries then come back one by one
 * through a callback into the sink. The loaded module is shared by the whole process, while
 * standard input's bytes are shared by the copies of one reader.
 */
#include "TbxGlossary.h"

#include "TbxModule.h"

#include "platform/Modules.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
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
    // With folder "/opt/g/bin" and relative "../libexec/m", one turn leaves "/opt/g" and
    // "libexec/m". A folder with no parent left to take away ends the loop, and the remaining
    // "../" stays in the path.
    while (relative.starts_with("../")) {
        const std::size_t slash = folder.find_last_of("/\\");
        if (slash == std::string::npos || slash == 0)
            break;
        folder.resize(slash);
        relative.remove_prefix(3);
    }
    // Backslashes are used only when the folder has them and no slash at all; a mixed folder gets
    // slashes.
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
    // The handle is never closed here, as the function pointers kept in TbxModule need the module
    // to stay loaded.
    void* handle = path.empty() ? nullptr : platform::LoadModule(path, problem);
    if (path.empty()) {
        module.problem =
            "the program's own folder is not known, so " GLOSSIK_TBX_MODULE " cannot be found";
        return module;
    }
    if (handle) {
        auto interface = reinterpret_cast<GlossikTbxInterfaceFunction>(
            platform::ModuleFunction(handle, GLOSSIK_TBX_INTERFACE_SYMBOL, problem));
        // Asked before the read functions are looked up, so that a module with another interface
        // number is never handed a request.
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
    // One function may have been found without the other; both are cleared, because TbxReader
    // tests readFile alone before using either.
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
    // A failed load is kept too: later TBX files report the same problem without another try.
    static const TbxModule module = Load();
    return module;
}

// The module's entries into the search's sink. What the sink throws (no
// memory, output lost) must not unwind through the module: it is kept, the
// read stopped, and thrown again here.
struct Forward {
    EntrySink* sink = nullptr;
    std::exception_ptr failure;

    // Returns 1 to go on and 0 to stop; the fields are taken by their sizes, not by a terminating
    // zero.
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

std::string StandardInputBytes()
{
    std::string bytes;
    char block[1 << 16];
    std::size_t got;
    // fread gives 0 at the end and on an error alike, so the caller asks ferror afterwards.
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0)
        bytes.append(block, got);
    return bytes;
}

} // namespace

std::string TbxModulePath()
{
    const std::string folder = platform::ProgramFolder();
    return folder.empty() ? std::string() : Beside(folder, GLOSSIK_TBX_MODULE);
}

TbxEntries TbxReader(const std::string& languages)
{
    // "ja,en" gives "ja" and "en"; without a comma both names stay empty, which leaves the choice
    // of languages to the reader.
    const std::size_t comma = languages.find(',');
    const std::string first =
        comma == std::string::npos ? std::string() : languages.substr(0, comma);
    const std::string second =
        comma == std::string::npos ? std::string() : languages.substr(comma + 1);
    // Standard input's bytes, read at its first pass and kept for the others.
    auto bytes = std::make_shared<std::optional<std::string>>();
    return [first, second, bytes](const GlossaryInput& glossary, EntrySink& sink,
                                  std::string& reason) {
        const TbxModule& module = Module();
        if (!module.readFile) {
            reason = "this build cannot read TBX: " + module.problem;
            return LoadStatus::ReadError;
        }
        // Tests whether the optional is set, not whether it holds bytes, so an empty input is not
        // read again either.
        if (glossary.standardInput && !*bytes) {
            *bytes = StandardInputBytes();
            if (std::ferror(stdin))
                return LoadStatus::ReadError;
        }
        char reasonText[1024] = "";
        int openError = 0;
        Forward forward{&sink, {}};
        // The request only points at the captured names and at this call's locals, so it is good
        // for this one call.
        const GlossikTbxRequest request{first.c_str(), second.c_str(),    &Forward::Entry, &forward,
                                        reasonText,    sizeof reasonText, &openError};
        const int result = glossary.standardInput
                               ? module.readBytes((*bytes)->data(), (*bytes)->size(), &request)
                               : module.readFile(glossary.path.c_str(), &request);
        // Comes before the result is looked at: a read stopped by the sink's exception must
        // surface as that exception, not as a TBX error.
        if (forward.failure)
            std::rethrow_exception(forward.failure);
        switch (result) {
        case GLOSSIK_TBX_LOADED:
            return LoadStatus::Loaded;
        case GLOSSIK_TBX_CANNOT_OPEN:
            // The module hands its open error over in the request; errno is set just before
            // returning, for the caller to read.
            errno = openError;
            return LoadStatus::CannotOpen;
        default:
            reason = reasonText[0] ? reasonText : "the TBX reader stopped";
            return LoadStatus::ReadError;
        }
    };
}

} // namespace glossik::cli
