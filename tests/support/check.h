// Assertions on result codes.
#pragma once

#include <gtest/gtest.h>

#include "fotoquel/foundation/result.h"

// Variadic, so that an expression with bare commas in it still works.
#define EXPECT_OK(...) EXPECT_EQ((__VA_ARGS__), ZOLERROR{ZOLERR_OK})
#define ASSERT_OK(...) ASSERT_EQ((__VA_ARGS__), ZOLERROR{ZOLERR_OK})
