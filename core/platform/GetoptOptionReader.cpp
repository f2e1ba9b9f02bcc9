// Both C libraries the programs are built with have getopt_long, so one side
// serves POSIX and Windows alike.

#include "platform/OptionReader.h"

#include <getopt.h>

#include <string>
#include <vector>

namespace glossik::platform {

struct OptionReader::Table {
    std::string letters;
    std::vector<option> options;
};

OptionReader::OptionReader(int argc, char** argv, std::span<const KnownOption> options)
    : table_(std::make_unique<Table>()), argc_(argc), argv_(argv)
{
    // The leading - hands on texts in order instead of moving them to the
    // end; the : tells a missing value apart, and keeps getopt_long quiet.
    table_->letters = "-:";
    for (const KnownOption& known : options) {
        table_->letters += known.letter;
        if (known.takesValue)
            table_->letters += ':';
        table_->options.push_back({known.name, known.takesValue ? required_argument : no_argument,
                                   nullptr, known.letter});
    }
    table_->options.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    optind = 0; // from argv[1], with getopt_long's hidden state reset too
}

OptionReader::~OptionReader() = default;

OptionStep OptionReader::Next()
{
    if (rest_ >= 0) {
        if (rest_ < argc_)
            return {OptionStep::Kind::Text, 0, argv_[rest_++], nullptr};
        return {};
    }
    // The argument being read: optind passes it only when it is done.
    const int at = optind == 0 ? 1 : optind;
    const int letter =
        getopt_long(argc_, argv_, table_->letters.c_str(), table_->options.data(), nullptr);
    switch (letter) {
    case -1:
        rest_ = optind;
        return Next();
    case 1:
        return {OptionStep::Kind::Text, 0, optarg, nullptr};
    case '?':
    case ':':
        return {OptionStep::Kind::Mistake, static_cast<char>(optopt), nullptr, argv_[at]};
    default:
        return {OptionStep::Kind::Option, static_cast<char>(letter), optarg, nullptr};
    }
}

} // namespace glossik::platform
