/*
 * Rewrites the argument list by way of three file-scope objects: the running search, the list
 * being built and the finished list. expand_arguments starts a list and hands each argument to
 * expand_one, which draws names from first_match and next_match and stores them through
 * add_argument. Each argument's names are then sorted, and the list moves to where the caller's
 * pointer stays good. As there is one search and one list, starting either again discards the
 * previous one.
 */
#include "modlib/arguments.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int GLOB_FAILURE_STATUS = 255;

// A null-terminated list of texts; entry 0 is borrowed, the others are owned copies.
struct ArgumentList {
    // Each text has its own heap block, so the pointers in `entries` stay valid while both vectors
    // grow or are moved.
    std::vector<std::unique_ptr<char[]>> owned;
    std::vector<char*> entries;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const noexcept { closedir(directory); }
};

struct Search {
    std::unique_ptr<DIR, DirectoryCloser> directory;
    std::string prefix;  // the pattern's directory part, "/" included
    std::string name_pattern;
    unsigned attributes = MATCH_ORDINARY_FILES;
    std::string result;
};

ArgumentList building;
ArgumentList expanded;
Search search;

// Not returning lets the value-returning functions end in a catch block without a result.
[[noreturn]] void fail_for_memory() {
    errno = ENOMEM;
    std::perror("Glob");
    std::exit(GLOB_FAILURE_STATUS);
}

bool has_wildcard(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

// Which entries count follows the DOS search: ordinary files always, hidden names and
// directories only when asked for, and nothing else (devices, pipes, sockets) ever.
bool entry_is_wanted(const std::string& path, const char* name, unsigned attributes) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    if (name[0] == '.' && (attributes & MATCH_HIDDEN) == 0) return false;
    struct stat status {};
    // stat follows symbolic links, so a link counts as what it points to and a dangling one is
    // passed over.
    if (stat(path.c_str(), &status) != 0) return false;
    if (S_ISREG(status.st_mode)) return true;
    return S_ISDIR(status.st_mode) && (attributes & MATCH_DIRECTORY) != 0;
}

// The match is kept in `search.result`, which is why the next call invalidates it. At the end the
// directory is closed, so further calls keep returning null.
const char* continue_search() {
    if (search.directory == nullptr) return nullptr;
    while (const dirent* entry = readdir(search.directory.get())) {
        if (fnmatch(search.name_pattern.c_str(), entry->d_name, 0) != 0) continue;
        std::string path = search.prefix + entry->d_name;
        if (!entry_is_wanted(path, entry->d_name, search.attributes)) continue;
        search.result = std::move(path);
        return search.result.c_str();
    }
    search.directory.reset();
    return nullptr;
}

// `end` is exclusive and must stop before the terminating null, which strcmp cannot take. The
// order is by byte value, capitals before small letters.
void sort_group(std::size_t begin, std::size_t end) {
    std::sort(building.entries.begin() + static_cast<std::ptrdiff_t>(begin),
              building.entries.begin() + static_cast<std::ptrdiff_t>(end),
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

void expand_one(const char* argument, unsigned attributes) {
    if (!has_wildcard(argument)) {
        add_argument(argument);
        return;
    }
    const char* match = first_match(argument, attributes);
    if (match == nullptr) {
        add_argument(argument);
        return;
    }
    for (; match != nullptr; match = next_match()) add_argument(match);
}

}  // namespace

const char* first_match(const char* pattern, unsigned attributes) {
    try {
        const std::string whole(pattern);
        const std::size_t slash = whole.rfind('/');
        search.prefix = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
        search.name_pattern = whole.substr(search.prefix.size());
        search.attributes = attributes;
        // A directory that cannot be opened leaves this null, which continue_search reports as no
        // match.
        search.directory.reset(opendir(search.prefix.empty() ? "." : search.prefix.c_str()));
        return continue_search();
    } catch (const std::bad_alloc&) {
        fail_for_memory();
    }
}

const char* next_match() {
    try {
        return continue_search();
    } catch (const std::bad_alloc&) {
        fail_for_memory();
    }
}

void add_argument(const char* text) {
    try {
        const std::size_t size = std::strlen(text) + 1;
        building.owned.push_back(std::make_unique<char[]>(size));
        std::memcpy(building.owned.back().get(), text, size);
        // Overwrites the terminating null and appends a new one, so the list must already hold
        // one, as expand_arguments arranges: {program, null} becomes {program, text, null}.
        building.entries.back() = building.owned.back().get();
        building.entries.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        fail_for_memory();
    }
}

void expand_arguments(int& count, char**& list, unsigned attributes) {
    try {
        building = ArgumentList{};
        building.entries = {list[0], nullptr};
        std::vector<std::size_t> group_starts;
        group_starts.reserve(static_cast<std::size_t>(count));
        for (int i = 1; i < count; ++i) {
            // The index of the terminator is where this argument's first name will go. If the
            // first argument matches two names and the second is plain, the starts are 1 and 3,
            // and the closing bound is 4.
            group_starts.push_back(building.entries.size() - 1);
            expand_one(list[i], attributes);
        }
        group_starts.push_back(building.entries.size() - 1);
        for (std::size_t g = 0; g + 1 < group_starts.size(); ++g) {
            sort_group(group_starts[g], group_starts[g + 1]);
        }
        // Moving keeps the text addresses and frees the previous expansion, whose list must no
        // longer be used.
        expanded = std::move(building);
        building = ArgumentList{};
        count = static_cast<int>(expanded.entries.size() - 1);
        list = expanded.entries.data();
    } catch (const std::bad_alloc&) {
        fail_for_memory();
    }
}
