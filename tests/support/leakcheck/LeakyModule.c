/* A library that keeps what it allocates, as some OpenGL drivers do: built
 * without frame pointers and loaded and closed again by LeakCheckChild. */
#include <stdlib.h>
#include <string.h>

void* volatile zandrel_kept_block;

void zandrel_keep_a_block(void) {
    void* block = realloc(NULL, 128);
    if (block) memset(block, 1, 128);
    zandrel_kept_block = block;
    zandrel_kept_block = NULL;
}
