// Seeds for header_parse_fuzzer: one header of each kind and form.
#include "seeds/header_seed_set.h"
#include "support/seeds.h"

namespace kelvo::test {
KELVO_REGISTER_SEEDS("header_parse_fuzzer", everyHeaderKind);
}  // namespace kelvo::test
