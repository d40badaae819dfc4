#pragma once

#include <string>

// The refusal of a settings file whose `profile` key picks `picked` when
// `--profile asked` was given: the file's other keys would go over another
// profile than the one asked for.
std::string profileContradiction(const std::string& asked, const std::string& file,
                                 const std::string& picked);
