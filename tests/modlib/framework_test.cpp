/*
 * Checks how a load travels along the chain of registered loaders and how samples reach and leave
 * the store. Two fake loaders each take their answers from a global script and write the name of
 * every callback into it. A test registers loaders, adjusts the scripts, loads a small file in
 * memory and then compares the calls, last_error and what the recording store saw. The fixture
 * resets scripts and chain before each of its tests, so both must be set up inside the test body.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/byte_writer.h"
#include "helpers/recording_store.h"
#include "helpers/test_files.h"
#include "modlib/loader.h"

namespace {

// What the fake loaders saw, and how they should behave.
struct Script {
    bool accept = true;
    bool init_ok = true;
    // Left empty, the loader makes a module without instruments.
    std::vector<uint32_t> sample_lengths;  // one instrument per entry
    std::vector<std::string> calls;
};

Script first_script, second_script;

// The script is a template parameter because the lambdas capture nothing: each instantiation gets
// its own set of callbacks, tied to one global script.
template <Script& script>
Loader make_loader(const char* name) {
    return Loader{nullptr,
                  name,
                  name,
                  [] {
                      script.calls.push_back("init");
                      return script.init_ok;
                  },
                  [] {
                      script.calls.push_back("test");
                      return script.accept;
                  },
                  [] {
                      script.calls.push_back("load");
                      Module& m = working_module();
                      m.channel_count = 1;
                      // The count goes in before alloc_instruments, which takes no argument and
                      // works from the record; sample_count is set ahead of alloc_samples in the
                      // same way.
                      m.instrument_count = static_cast<uint16_t>(script.sample_lengths.size());
                      if (m.instrument_count == 0) return true;
                      if (!alloc_instruments()) return false;
                      for (std::size_t i = 0; i < script.sample_lengths.size(); ++i) {
                          Instrument& instrument = m.instruments[i];
                          instrument.sample_count = 1;
                          if (!alloc_samples(instrument)) return false;
                          instrument.samples[0].length = script.sample_lengths[i];
                          // Position 4 is just past "HEAD", so every sample starts at 'a' and
                          // samples overlap rather than follow each other.
                          instrument.samples[0].seek_position = 4;
                      }
                      return true;
                  },
                  [] { script.calls.push_back("cleanup"); }};
}

Loader first = make_loader<first_script>("first");
Loader second = make_loader<second_script>("second");

// The store is a member, so it outlives the modules held by test bodies and still records the
// unloads when they are released.
class Framework : public ::testing::Test {
  protected:
    void SetUp() override {
        unregister_all_loaders();
        first_script = {};
        second_script = {};
        file_ = open_bytes(ByteWriter().text("HEADabcdefgh").take());
    }
    // The chain is global, so it is emptied here too, or later tests outside this fixture would
    // find these loaders.
    void TearDown() override { unregister_all_loaders(); }

    ModulePtr load() { return load_module_from_file(file_.get()); }

    FilePtr file_;
    RecordingStore store_;
};

TEST_F(Framework, WithoutLoadersEveryFileIsUnknown) {
    EXPECT_EQ(load(), nullptr);
    EXPECT_STREQ(last_error, "Unknown module format.");
}

// Registering puts a loader at the front. Once it accepts, the search ends, and cleanup runs after
// a successful load as well.
TEST_F(Framework, LastRegisteredLoaderIsAskedFirstAndWins) {
    register_loader(first);
    register_loader(second);
    ModulePtr module = load();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(last_error, nullptr);
    EXPECT_EQ(second_script.calls, (std::vector<std::string>{"test", "init", "load", "cleanup"}));
    EXPECT_TRUE(first_script.calls.empty());
}

// A loader that declines gets neither init nor cleanup, so its test must not leave anything behind
// that needs them.
TEST_F(Framework, LoaderThatDeclinesPassesToTheNext) {
    register_loader(first);
    register_loader(second);
    second_script.accept = false;
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(second_script.calls, std::vector<std::string>{"test"});
    EXPECT_EQ(first_script.calls, (std::vector<std::string>{"test", "init", "load", "cleanup"}));
}

// Cleanup has to cope with an init that stopped partway.
TEST_F(Framework, FailedInitStillGetsCleanupAndNoLoad) {
    register_loader(first);
    first_script.init_ok = false;
    EXPECT_EQ(load(), nullptr);
    EXPECT_EQ(first_script.calls, (std::vector<std::string>{"test", "init", "cleanup"}));
}

// A handle of -1 marks a sample that was never stored, and releasing the module passes over it.
TEST_F(Framework, SamplesOfLengthZeroAreNotStored) {
    register_loader(first);
    first_script.sample_lengths = {0, 0};
    ModulePtr module = load();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(store_.loads.empty());
    EXPECT_EQ(module->instruments[1].samples[0].handle, -1);
    module.reset();
    EXPECT_TRUE(store_.unloads.empty());
}

// Each sample is sought on its own: the second gives "ab" again, where reading on from the first
// would give "de".
TEST_F(Framework, SamplesAreReadFromTheirSeekPositionAndUnloadedWithTheModule) {
    register_loader(first);
    first_script.sample_lengths = {3, 2};
    ModulePtr module = load();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data, std::vector<uint8_t>({'a', 'b', 'c'}));
    EXPECT_EQ(store_.loads[1].data, std::vector<uint8_t>({'a', 'b'}));
    EXPECT_EQ(module->instruments[1].samples[0].handle, 1);
    module.reset();
    EXPECT_EQ(store_.unloads, std::vector<int16_t>({0, 1}));
}

TEST_F(Framework, RefusedThirdSampleUnloadsTheTwoAlreadyStored) {
    register_loader(first);
    first_script.sample_lengths = {1, 1, 1, 1};
    // Counted from zero, so 2 refuses the third sample. Handles 0 and 1 are given back; the
    // refused sample and the untried fourth cause no unload.
    store_.refuse_load_number = 2;
    EXPECT_EQ(load(), nullptr);
    EXPECT_STREQ(last_error, "Sample too big, out of memory");
    EXPECT_EQ(store_.unloads, std::vector<int16_t>({0, 1}));
}

// The first module is still held during the second load, so its count of 1 shows that the two
// records are separate. The fake loader never sets panning, so the 255 comes from the cleared
// record.
TEST_F(Framework, EachLoadStartsFromAClearRecord) {
    register_loader(first);
    first_script.sample_lengths = {1};
    ModulePtr one = load();
    first_script.sample_lengths = {};
    ModulePtr two = load();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->instrument_count, 0);
    EXPECT_TRUE(two->instruments.empty());
    EXPECT_EQ(two->channel_panning[1], 255);
    EXPECT_EQ(one->instrument_count, 1);
}

TEST_F(Framework, MissingFileCannotBeOpened) {
    register_loader(first);
    EXPECT_EQ(load_module("/nonexistent/file.mod"), nullptr);
    EXPECT_STREQ(last_error, "Error opening file");
}

// Numbers start at 1 and follow the order in which loaders are asked, newest first.
TEST_F(Framework, ListingNumbersLoadersInChainOrder) {
    register_loader(first);
    register_loader(second);
    ::testing::internal::CaptureStdout();
    list_loaders();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "1. second\n2. first\n");
}

// The record is made with new and handed over to free_module, so the test does not delete it. The
// count says 3 while the table is empty, so the count alone cannot be used to walk the
// instruments.
TEST(FreeModule, RecordWithoutInstrumentsMakesNoStoreCall) {
    RecordingStore store;
    auto* module = new Module;
    module->instrument_count = 3;  // a load that failed before the table was allocated
    free_module(module);
    EXPECT_TRUE(store.unloads.empty());
}

}  // namespace
