// Writes generated seed files for a fuzz target into the folder named on the command line.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using SeedFile = std::pair<std::string, std::vector<uint8_t>>;  // file name, bytes

inline int write_seed_files(int argc, char** argv, const std::vector<SeedFile>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s in %s\n", name.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
