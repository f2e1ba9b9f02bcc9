#pragma once
// "Add a term…": a small dialog of three fields, source, target and comment,
// filled in beforehand by the window; OK gives back what they hold.

#include "MyGlossary.h"

#include <functional>
#include <optional>

class QWidget;

namespace glossik::ui {

// nullopt when cancelled.
std::optional<TermLine> AskForTerm(QWidget* parent, const TermLine& prefilled);

// Tests answer the dialog without showing it.
using TermAnswer = std::function<std::optional<TermLine>(const TermLine& prefilled)>;
void SetTermTestAnswer(TermAnswer answer);

} // namespace glossik::ui
