// The balancer project, settings, profiles, project info, WAV exports,
// calibration file and notices survive a kill at any moment of their save,
// a full disc, and a damaged file.
#include "tests/support/save_kinds_cases.h"

namespace
{

const std::vector<savekinds::SaveKind> kKinds = savekinds::share(1);

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveKinds, ::testing::ValuesIn(kKinds), kind_test_name);
INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedSaveKinds, ::testing::ValuesIn(kinds_that_fall_back(kKinds)),
                         kind_test_name);

} // namespace
