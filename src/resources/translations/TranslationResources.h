#pragma once

namespace resources {

// Registers the embedded translations; static libraries need it said once.
void initTranslationResources();

} // namespace resources
