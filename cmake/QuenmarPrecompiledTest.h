#include "QuenmarPrecompiled.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
