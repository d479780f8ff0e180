#pragma once
// The real window logic on the program's window, created at 60,30 and drawn before each test.
#include "app/window_app.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "support/recording_sinks.h"
#include "window_driver.h"

#include <gtest/gtest.h>

namespace ksb::test {

class ProgramWindowTest : public ::testing::Test {
protected:
    // Generous: the bound only matters when something is broken.
    static constexpr double kBound = 10.0;

    void SetUp() override {
        gf_setWindowPort(&port);
        gf_setMessageSink(&gf_windowMessageSink());
        MAIN_WINDOW_X.setRaw(60);
        MAIN_WINDOW_Y.setRaw(30);
        ASSERT_TRUE(port.create("KSBY_P3D", MAIN_WINDOW_X.value(), MAIN_WINDOW_Y.value(),
                                kWindowWidth, kWindowHeight, events));
        port.show();
        ASSERT_TRUE(settle()) << "the window was never drawn";
    }
    void TearDown() override {
        gf_setMessageSink(nullptr);
        gf_setWindowPort(nullptr);
    }

    bool settle() { return ksb::test::settle(port, kBound); }

    RecordingExitHandler exits;
    ui::ProgramWindowPort port;
    MainWindowEvents events{port};
};

} // namespace ksb::test
