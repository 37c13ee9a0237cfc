/* An export whose type is not the boundary's: the prototypes must refuse it
 * at compile time. */
#define VELK_MODULE_EXPORTS
#include <velk/boundary.h>

int help(void) VELK_BOUNDARY_NOEXCEPT { return 0; }
