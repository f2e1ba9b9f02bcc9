#pragma once
// The `glossik` program itself: reads the command line, hands a text to the
// window already open when there is one, and otherwise loads the window
// library and runs the window. It uses Qt Core and Qt Network only, so that
// a hand-over costs no more than their start-up.

namespace glossik::ui {

int Launch(int& argc, char** argv);

} // namespace glossik::ui
