#pragma once
// What the kernel has counted of this process's input so far, by its name
// in /proc/self/io ("syscr:" read calls, "rchar:" bytes read), or -1 where
// it keeps no such count.

#include <fstream>
#include <string>

namespace glossik::test {

inline long ProcessIo(const std::string& name)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == name)
            return value;
    return -1;
}

} // namespace glossik::test
