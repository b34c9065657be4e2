#pragma once
// Expected pictures written as rows of characters, one string a row, compared as one text.
#include <initializer_list>
#include <string>

inline std::string Rows(std::initializer_list<const char *> rows)
{
    std::string s;
    for (const char *r : rows)
        s += std::string(r) + "\n";
    return s;
}
