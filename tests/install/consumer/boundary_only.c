/* Compiles against the boundary header alone and checks the record layout
 * every host and module rely on. */
#include <stddef.h>
#include <stdio.h>

#include <velk/boundary.h>

int main(void) {
    if (sizeof(VelkChallenge) != 64 || offsetof(VelkChallenge, seed) != 24 ||
        sizeof(VelkSolution) != 24) {
        printf("unexpected boundary layout\n");
        return 1;
    }
    printf("boundary: VelkChallenge %zu bytes, VelkSolution %zu bytes\n", sizeof(VelkChallenge),
           sizeof(VelkSolution));
    return 0;
}
