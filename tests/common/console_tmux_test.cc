// placeholder until the tmux test is written
#include <gtest/gtest.h>
