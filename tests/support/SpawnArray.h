#pragma once

#include <string>
#include <vector>

// What posix_spawn takes for a program's arguments or its environment: a
// pointer to each string, then a null pointer. The strings must outlive the
// array.
inline std::vector<char*> spawnArray (const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const auto& s : strings)
        pointers.push_back (const_cast<char*> (s.c_str()));
    pointers.push_back (nullptr);
    return pointers;
}
