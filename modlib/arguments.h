// Wildcard expansion of the command line. The DOS shell passes `*` and `?` through, so the
// module programs expand them themselves; on the host the shell may already have done so,
// and what is left (quoted patterns, patterns that matched nothing) is handled the same way.
#pragma once

// Directory entries a search takes besides ordinary files, as in the DOS directory search.
enum MatchAttributes : unsigned {
    MATCH_ORDINARY_FILES = 0,
    MATCH_HIDDEN = 0x02,     // names beginning with "."
    MATCH_DIRECTORY = 0x10,  // directories other than "." and ".."
};

// Replaces the argument count and list by a list in which every argument with a wildcard
// is replaced by the names it matches, sorted among themselves, each with the pattern's
// directory in front; arguments without wildcards and patterns that match nothing stay as
// they are. Entry 0 stays the program's own. The new list lives until the next expansion.
// Running out of memory prints "Glob: ..." and ends the program with status 255.
void expand_arguments(int& count, char**& list, unsigned attributes);

// The directory search with path rebuilding: the first and the following matches of
// `pattern` (fnmatch rules, case-sensitive, in the directory part of the pattern), or null
// when there are no more. Each result is valid until the next call.
[[nodiscard]] const char* first_match(const char* pattern, unsigned attributes);
[[nodiscard]] const char* next_match();

// Appends an owned copy of the text to the list being built.
void add_argument(const char* text);
