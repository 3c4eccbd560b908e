// Runs the MainView table against one implementation of the window.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "main_view_cases.h"

namespace pendrel::main_view_cases {

// Every case on a window of its own, which `open` makes.
inline void RunMainViewCases(const std::function<std::unique_ptr<WindowUnderTest>()>& open) {
    for (const MainViewCase& c : MainViewCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<WindowUnderTest> window = open();
        ASSERT_NE(window, nullptr);
        c.run(*window);
    }
}

}  // namespace pendrel::main_view_cases
