// The real window once: open (SDL's offscreen driver under ctest, no
// DISPLAY), clear to a colour, read a pixel back, present, close. SDL video
// stays loaded until the process ends (SdlWindow.h), so LeakSanitizer does
// not see Mesa's leak at EGL terminate.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/window/SdlWindow.h"

using namespace Oradun::Engine;

namespace {

void ClearAndProbe(EGlApi api) {
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.hidden = true;
    options.vsync = false;
    options.api = api;
    std::string error;
    auto window = SdlWindow::Open(options, &error);
    if (!window) GTEST_SKIP() << "no window with a GL context can be made here: " << error;

    std::printf("video driver %s, %s\n", window->VideoDriver().c_str(),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    const WindowMetrics m = window->Metrics();
    EXPECT_EQ(m.windowWidth, 64);
    EXPECT_EQ(m.windowHeight, 48);
    ASSERT_GE(m.drawableWidth, 64);  // more on a high-DPI screen
    ASSERT_GE(m.drawableHeight, 48);

    glViewport(0, 0, m.drawableWidth, m.drawableHeight);
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(m.drawableWidth / 2, m.drawableHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 64, 1);
    EXPECT_EQ(pixel[3], 255);
    window->Present();
    WindowEvent e;
    for (int i = 0; i < 100 && window->PollEvent(e); ++i) {
    }
}

TEST(SdlWindowGpu, OpensClearsReadsBackAndCloses) {
    ClearAndProbe(EGlApi::OpenGL33Core);
}

TEST(SdlWindowGpu, OpensAnEs30ContextToo) {
    ClearAndProbe(EGlApi::OpenGLES30);
}

}  // namespace
