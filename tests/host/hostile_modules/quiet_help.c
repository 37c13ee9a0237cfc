/* The help of the modules whose fault lies elsewhere. */
#include <stdio.h>

__attribute__((visibility("default"))) void help(void) { puts("A hostile module."); }
