// A golden dump of a loaded module as text: head fields, orders, texts, instruments and
// samples, the pattern tables and a hash per track and per sample's data. Two modules with
// equal dumps are the same record; a failing comparison shows the line that differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpers/recording_store.h"
#include "modlib/module.h"

// FNV-1a over the bytes, printed in the dumps as 16 hex digits.
[[nodiscard]] uint64_t dump_hash(const uint8_t* bytes, std::size_t count);

// The record alone.
[[nodiscard]] std::string module_dump(const Module& module);
// The record with each sample's data as the store received it (the store's handles are the
// indices into `stored`, as RecordingStore gives them).
[[nodiscard]] std::string module_dump(const Module& module,
                                      const std::vector<StoredSample>& stored);
// What each pattern plays, independent of how the tracks are numbered or shared: per
// pattern its rows and per channel the hash of the track it names.
[[nodiscard]] std::string pattern_content_dump(const Module& module);
