/*
 * Holds the rules shared by commands that read glossaries: "-" stands for standard input, which is
 * named differently in error reports and in output lines. The form of a file is settled before it
 * is loaded, and a failed load is turned into one error line.
 */
#include "GlossaryFiles.h"

#include "ExitStatus.h"

#include "platform/Files.h"
#include "platform/Scratch.h"

#include <cstdio>
#include <cstring>

namespace glossik::cli {

bool IsStandardInput(const std::string& file)
{
    return file == "-";
}

std::string ShownName(const std::string& file)
{
    return IsStandardInput(file) ? std::string("standard input") : "'" + file + "'";
}

std::string LineName(const std::string& file)
{
    return IsStandardInput(file) ? std::string("(standard input)") : file;
}

std::string StandardInputBytes(std::size_t limit)
{
    std::string bytes;
    char block[1 << 16];
    std::size_t got;
    // The size is tested before a block is read, so the result can pass limit by up to 65536
    // bytes; a size above limit is how a caller recognises an input that is too long.
    while (bytes.size() <= limit && (got = std::fread(block, 1, sizeof block, stdin)) > 0)
        bytes.append(block, got);
    return bytes;
}

void Report(LoadStatus status, int error, const std::string& shown, const std::string& reason)
{
    switch (status) {
    case LoadStatus::Loaded:
        break;
    case LoadStatus::CannotOpen:
        Fail("cannot open term file " + shown + ": " +
             (error ? std::strerror(error) : "not a readable file"));
        break;
    case LoadStatus::ReadError:
        Fail("cannot read term file " + shown + ": " +
             (reason.empty() ? std::string(std::strerror(error)) : reason));
        break;
    case LoadStatus::ScratchError:
        Fail("cannot write the search's scratch file in " + platform::ScratchFolder() + ": " +
             std::strerror(error));
        break;
    }
}

bool IsStream(const std::string& file)
{
    platform::FileStatus st;
    // A name whose status cannot be had counts as no stream, so a missing file keeps its ordinary
    // error.
    return platform::StatusOfName(file, st) && st.type == platform::FileType::Other;
}

GlossaryFormat FormatFor(const Options& options, const std::string& file, std::string_view input,
                         ForeignContent& foreign)
{
    // Detection runs even when --format has decided, because foreign must be filled in either way.
    const FileForm found = IsStandardInput(file) ? FormOfBytes(input) : FormOfFile(file);
    foreign = found.foreign;
    return options.format != GlossaryFormat::Detect ? options.format : found.format;
}

} // namespace glossik::cli
