/* Runs one script through libnorvrt the way the programs do: norv_init,
   norv_run_script, norv_shutdown. Plain C, so that the process loads nothing
   but the runtime and the C library, as qjs does. Built and timed by
   bench/runtime/run.sh.
     bench_driver SCRIPT            file mode (SCRIPT without ".js")
     bench_driver --provider DIR    modules served by a provider from DIR, main "app" */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "norv_runtime.h"

static char* provide_from_folder(void* user, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s%s.js", (const char*)user, name);
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* buffer = norv_alloc((uint32_t)size + 1);
  if (buffer) {
    buffer[fread(buffer, 1, (size_t)size, f)] = '\0';
  }
  fclose(f);
  return buffer;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s SCRIPT | --provider DIR\n", argv[0]);
    return 2;
  }
  int provider = argc >= 3 && strcmp(argv[1], "--provider") == 0;
  RuntimeHandle handle = provider ? norv_init("/", provide_from_folder, argv[2])
                                  : norv_init(NULL, NULL, NULL);
  int32_t code = 0;
  if (norv_run_script(handle, provider ? "app" : argv[1], &code) != 0) {
    uint32_t size = norv_get_error_msg(handle, NULL, 0);
    char* message = malloc(size);
    norv_get_error_msg(handle, message, size);
    printf("%s\n", message);
    free(message);
    code = -1;
  }
  norv_shutdown(handle);
  return code;
}
