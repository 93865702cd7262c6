#include "fixture.h"

TEST_F(MachineTest, IdIsConstant) { EXPECT_EQ(TWLid(), 287); }
