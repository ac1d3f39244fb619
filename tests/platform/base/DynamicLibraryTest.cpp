/*
 * Checks that a missing file or an empty path makes Open return false, and that a failed open
 * leaves an error text and no symbols.
 */
#include "platform/base/DynamicLibrary.h"

#include <gtest/gtest.h>

TEST(DynamicLibraryTest, MissingFileDoesNotOpenAndSaysWhy)
{
    CDynamicLibrary library;
    EXPECT_FALSE(library.Open("/nonexistent/folder/none.so"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(library.LastError().empty());
    EXPECT_EQ(library.FindSymbol("anything"), nullptr);
}

TEST(DynamicLibraryTest, EmptyPathIsRefused)
{
    CDynamicLibrary library;
    EXPECT_FALSE(library.Open(""));
    EXPECT_FALSE(CDynamicLibrary::IsLoaded("/nonexistent/folder/none.so"));
}
