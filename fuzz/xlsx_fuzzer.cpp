// Fuzzes the XLSX reader on whole archives: whatever the bytes, the read
// ends, Loaded or with a reason, and every entry keeps the table rules (a
// source, fields and comment trimmed, on one line) within a cell's bound.

#include "formats/XlsxReader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool OneTrimmedLine(std::string_view text)
{
    for (char c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            return false;
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

class Check final : public glossik::EntrySink {
public:
    void Add(std::string_view first, std::string_view second, std::string_view comment) override
    {
        Require(!first.empty() && OneTrimmedLine(first) && OneTrimmedLine(second));
        Require(first.size() <= glossik::detail::XlsxLimits::kCellText &&
                second.size() <= glossik::detail::XlsxLimits::kCellText);
        Require(OneTrimmedLine(comment));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The archive is read at offsets from a descriptor, as a file would be.
    std::FILE* file = std::tmpfile();
    Require(file != nullptr);
    Require(std::fwrite(data, 1, size, file) == size);
    Require(std::fflush(file) == 0);
    Check check;
    std::string error;
    const glossik::LoadStatus status = glossik::detail::ReadXlsx(fileno(file), check, error);
    Require(status == glossik::LoadStatus::Loaded || !error.empty());
    std::fclose(file);
    return 0;
}
