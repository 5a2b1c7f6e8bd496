// One hidden window with a GL context per test program.
#pragma once

#include <gtest/gtest.h>

// Creates the hidden 64 x 64 window on first use, makes its context current and
// loads GL entry points. It becomes the engine's window, so code that needs
// "a window" finds one. Returns false when no display can be opened.
bool EnsureGLContext();

// Base for tests that need GL: skips nothing, fails when no context can be made.
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureGLContext()) << "no GL context (is a display set?)"; }
};
