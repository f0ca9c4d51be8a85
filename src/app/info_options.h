#pragma once

#include <optional>

// --help and --version answer before anything needs a display. The answer is the process's exit
// code; no value when the command line asks for neither (a file of either name is given as
// ./--help).
std::optional<int> answer_info_options(int argc, char **argv);
