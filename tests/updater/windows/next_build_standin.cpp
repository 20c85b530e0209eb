// The stand-in "next build" that the Windows update test's .msi installs as velmo.exe: it notes
// that it was started (with its arguments) in the file VELMO_E2E_STARTED names, and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("VELMO_E2E_STARTED")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "velmo 0.6.0 stand-in");
      for (int i = 1; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
      std::fprintf(f, "\n");
      std::fclose(f);
    }
  }
  return 0;
}
