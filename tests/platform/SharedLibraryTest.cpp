// A library opened at run time binds its functions by name; a missing library or function
// leaves the pointer null and says which, so the caller can report it and carry on.
#include "engine/platform/SharedLibrary.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::SharedLibrary;

TEST(SharedLibraryTest, BindsFunctionsAndNamesTheFirstFailure) {
    SharedLibrary libm("libm.so.6");
    double (*cosine)(double) = nullptr;
    libm.bind(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(libm.error(), "");

    void (*missing)() = nullptr;
    libm.bind(missing, "no_such_function_here");
    libm.bind(missing, "nor_this_one");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(libm.error(), "libm.so.6 lacks no_such_function_here");
}

TEST(SharedLibraryTest, AMissingLibraryBindsNothingAndSaysWhy) {
    SharedLibrary none("libfusetag-not-installed.so.9");
    EXPECT_NE(none.error().find("libfusetag-not-installed.so.9"), std::string::npos)
        << none.error();
    void (*fn)() = reinterpret_cast<void (*)()>(1);
    none.bind(fn, "anything");
    EXPECT_EQ(fn, nullptr);
}

} // namespace
