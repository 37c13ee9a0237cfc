# The challenge model compiled into the solver module (velk-binary) and,
# unmetered, into velk_challenges_host. Included by both.
set(VELK_CHALLENGE_MODULE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/satisfiability/generate_instance.cpp)
