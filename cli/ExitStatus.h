#pragma once
// How glossik-search ends: its exit statuses and its error reports.

#include <string>

namespace glossik::cli {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kError = 2;

// Reports an error on standard error; returns kError.
int Fail(const std::string& message);

// An error in the command line: the report points to --help.
int UsageError(const std::string& message);

} // namespace glossik::cli
