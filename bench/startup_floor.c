/* polysum_startup_floor: the least a start-up of a digest tool can cost, the yardstick of
 * the start-up benchmarks. A position-independent C program with the C library linked
 * dynamically and libcrypto's SHA-256 statically, as polysum links its digests: it reads
 * standard input 8192 bytes at a time and prints "HEX  -\n" in one write. It shares no
 * code with polysum, so that what polysum's start costs beyond it shows.
 *
 * libcrypto's own SHA-256 functions are deprecated in OpenSSL 3 in favour of the provider
 * interface, whose start-up would weigh on the figure. */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <errno.h>
#include <openssl/sha.h>
#include <unistd.h>

int main(void) {
  static const char kHex[] = "0123456789abcdef";
  unsigned char buffer[8192];
  unsigned char digest[SHA256_DIGEST_LENGTH];
  char line[2 * SHA256_DIGEST_LENGTH + 4];
  SHA256_CTX context;
  SHA256_Init(&context);
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    SHA256_Update(&context, buffer, (size_t)got);
  }
  SHA256_Final(digest, &context);
  for (size_t i = 0; i < sizeof digest; ++i) {
    line[2 * i] = kHex[digest[i] >> 4];
    line[2 * i + 1] = kHex[digest[i] & 15];
  }
  line[2 * sizeof digest] = ' ';
  line[2 * sizeof digest + 1] = ' ';
  line[2 * sizeof digest + 2] = '-';
  line[2 * sizeof digest + 3] = '\n';
  return write(STDOUT_FILENO, line, sizeof line) == (ssize_t)sizeof line ? 0 : 1;
}
