/* A library that keeps what it allocates, as some OpenGL drivers and the web
 * engine do, and calls back into its program, as the web engine does: built
 * without frame pointers and loaded and closed again by LeakCheckChild. */
#include <stdlib.h>
#include <string.h>

void* volatile zandrel_kept_block;
volatile int zandrel_calls_back;

void zandrel_keep_a_block(void) {
    void* block = realloc(NULL, 128);
    if (block) memset(block, 1, 128);
    zandrel_kept_block = block;
    zandrel_kept_block = NULL;
}

/* Keeps a block of its own that holds one of the caller's. */
void zandrel_keep_a_block_holding(void* held) {
    void** block = realloc(NULL, 128);
    if (block) {
        memset(block, 1, 128);
        block[0] = held;
    }
    zandrel_kept_block = block;
    zandrel_kept_block = NULL;
}

void zandrel_call_back(void (*callback)(void)) {
    callback();
    /* Work after the call keeps it from becoming a jump: this library's frame
     * stays on the stack under the program's, as the engine's does. */
    zandrel_calls_back = zandrel_calls_back + 1;
}
