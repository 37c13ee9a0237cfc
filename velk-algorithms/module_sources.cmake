# The solver's sources, compiled into the solver module (velk-binary) and,
# unmetered, into the libraries of velk-algorithms/CMakeLists.txt. Included by
# both.
file(GLOB VELK_SOLVER_MODULE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/src/satisfiability/sat_maximize/*.cpp)
