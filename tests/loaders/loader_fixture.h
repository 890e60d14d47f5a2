// What every loader test starts from: only the loader under test is registered, samples go
// to a recording store, and every module that loads must satisfy the record's invariants.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "helpers/recording_store.h"
#include "helpers/test_files.h"
#include "modlib/loader.h"
#include "modlib/module_check.h"

class LoaderTest : public ::testing::Test {
  protected:
    // `asked_after`, when given, is registered too and asked once the loader under test
    // declines, as the programs' chain does for the two MOD loaders.
    explicit LoaderTest(Loader& loader, Loader* asked_after = nullptr)
        : loader_(loader), asked_after_(asked_after) {}

    void SetUp() override {
        unregister_all_loaders();
        if (asked_after_ != nullptr) register_loader(*asked_after_);
        register_loader(loader_);
    }
    void TearDown() override { unregister_all_loaders(); }

    // Through the whole pipeline, with every loader registered at the time; the playback
    // hints go to `hints` when given.
    ModulePtr load_bytes(const std::vector<uint8_t>& bytes, PlaybackHints* hints = nullptr) {
        file_ = open_bytes(bytes);
        ModulePtr module = load_module_from_file(file_.get(), hints);
        if (module != nullptr) {
            EXPECT_EQ(module_violation(*module), "");
        }
        return module;
    }

    // The loader's test alone.
    bool accepts(const std::vector<uint8_t>& bytes) {
        file_ = open_bytes(bytes);
        module_file = file_.get();
        module_reader() = ByteReader(module_file);
        return loader_.test();
    }

    Loader& loader_;
    Loader* asked_after_;
    RecordingStore store_;
    FilePtr file_;
};
