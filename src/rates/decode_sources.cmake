# The reply decoder: pure, no network. Included by src/rates/CMakeLists.txt.
# Placeholder until the decoder lands; replace with the real library.
add_library(tesqual_rates_decode INTERFACE)
target_include_directories(tesqual_rates_decode INTERFACE "${PROJECT_SOURCE_DIR}/src")
