#pragma once
// The shipped fonts read from the repository's content folder, in one line.
#include <gtest/gtest.h>

#include "engine/assets/AssetStore.h"
#include "engine/text/FontSet.h"
#include "engine/text/TextLayout.h"
#include "tests/support/engine/TestContext.h"

namespace RcTest {

struct ShippedFonts : ::testing::Test {
    ShippedFonts() {
        store.SetContentRoot(RC_CONTENT_DIR);
        loaded = fonts.LoadDefaultFonts(store);
    }
    void SetUp() override { ASSERT_TRUE(loaded); }

    TestContext t;
    Oradun::Engine::AssetStore& store = t.ctx.Module<Oradun::Engine::AssetStore>();
    Oradun::Engine::FontSet fonts;
    bool loaded = false;
};

}  // namespace RcTest
