// How the encoding rule judges whole files and slices of them cut at line
// ends: a count of verdicts a slice size, for the measurements of EUC-JP
// against code page 932 in README.md (eucjp.sh).
//
// Usage: detection_slices FILE...

#include "glossik/testing/FormSearches.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

namespace {

const char* Name(glossik::FileEncoding e)
{
    switch (e) {
    case glossik::FileEncoding::Cp932:
        return "cp932";
    case glossik::FileEncoding::Utf8:
        return "utf-8";
    case glossik::FileEncoding::Utf16:
        return "utf-16";
    case glossik::FileEncoding::EucJp:
        return "euc-jp";
    case glossik::FileEncoding::Detect:
        break;
    }
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    for (int a = 1; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::size_t mark = 0;
        std::cout << argv[a] << "\twhole\t" << Name(glossik::DetectFileEncoding(text, mark))
                  << "\n";
        for (const std::size_t size : {std::size_t{200}, std::size_t{4096}, std::size_t{65536}}) {
            std::map<std::string, int> verdicts;
            for (std::size_t at = 0; at < text.size();) {
                std::size_t end = text.find('\n', std::min(text.size(), at + size));
                end = end == std::string::npos ? text.size() : end + 1;
                ++verdicts[Name(glossik::DetectFileEncoding(
                    std::string_view(text).substr(at, end - at), mark))];
                at = end;
            }
            std::cout << argv[a] << "\t" << size << "-byte slices";
            for (const auto& [name, count] : verdicts)
                std::cout << "\t" << name << " " << count;
            std::cout << "\n";
        }
    }
    return 0;
}
